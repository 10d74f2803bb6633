// The few host services the foundation needs beyond files: console bytes, the environment,
// the program's own name, and ending the program. A thin layer over the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace karsel::common::host {

void writeConsole(std::span<const std::uint8_t> bytes);
void flushConsole();
void writeError(std::string_view text);
// The next key or input byte; nothing at the end of the input.
[[nodiscard]] std::optional<std::uint8_t> readKey();
[[nodiscard]] bool keyWaiting();
// The value of an environment variable; nothing when it is not set.
[[nodiscard]] std::optional<std::string> environment(std::string_view name);
// Flushes the console and ends the program with the status.
[[noreturn]] void exitProgram(int status);

}  // namespace karsel::common::host
