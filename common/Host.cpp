// Host services for the foundation, until the platform layer offers them.
#include "common/Host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace karsel::common::host {

void writeConsole(std::span<const std::uint8_t> bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void flushConsole() { std::fflush(stdout); }

void writeError(std::string_view text)
{
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::optional<std::uint8_t> readKey()
{
    std::fflush(stdout);
    const int c = std::getchar();
    if (c == EOF) return std::nullopt;
    return static_cast<std::uint8_t>(c);
}

bool keyWaiting() { return false; }

std::optional<std::string> environment(std::string_view name)
{
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

void exitProgram(int status)
{
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace karsel::common::host
