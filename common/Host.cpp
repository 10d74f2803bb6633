// Host services for the foundation, over the platform's console and process services.
#include "common/Host.h"

#include <string>

#include "platform/Console.h"
#include "platform/Dos.h"
#include "platform/Process.h"

namespace karsel::common::host {

// Passes console, key, environment and exit calls straight to the platform and keeps one record of
// the program's arguments. setProgramArguments fills that record and the tail and path getters
// return copies of it, so before that call they give empty strings and false.
void writeConsole(std::span<const std::uint8_t> bytes) { console::write(bytes); }

void flushConsole() { console::flush(); }

void writeError(std::string_view text) { console::writeError(text); }

std::optional<std::uint8_t> readKey() { return console::readKey(); }

bool keyWaiting() { return console::keyWaiting(); }

std::optional<std::string> environment(std::string_view name) { return process::environmentValue(name); }

namespace {
struct Arguments {
    std::string program;
    std::string tail;
    std::string full;
    bool cut = false;
};
Arguments& arguments()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static Arguments a;
    return a;
}
}  // namespace

void setProgramArguments(int argc, const char* const* argv)
{
    Arguments& a = arguments();
    a.program = argc > 0 ? dos::dosNameOf(argv[0]).value_or(argv[0]) : "";
    a.tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) a.tail += ' ';
        a.tail += argv[i];
    }
    // The full text is saved before the cut. A tail of 126 characters stays whole; one of 127
    // loses its last and sets cut.
    a.full = a.tail;
    a.cut = a.tail.size() > 126;
    if (a.cut) a.tail.resize(126);
}

std::string commandTail() { return arguments().tail; }

bool commandTailCut() { return arguments().cut; }

std::string fullCommandTail() { return arguments().full; }

std::string programPath() { return arguments().program; }

void exitProgram(int status) { process::terminate(status); }

}  // namespace karsel::common::host
