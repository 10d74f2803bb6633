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
// Records the program's arguments (argv[0] is the program); main does this first.
void setProgramArguments(int argc, const char* const* argv);
// The arguments after the program name joined by single blanks, cut at 126 characters: what
// DOS would hand over as the command tail.
[[nodiscard]] std::string commandTail();
// True when the joined arguments were longer than a command tail holds (and were cut).
[[nodiscard]] bool commandTailCut();
// The arguments after the program name joined by single blanks, not cut.
[[nodiscard]] std::string fullCommandTail();
// The DOS name of the running program (empty before setProgramArguments).
[[nodiscard]] std::string programPath();
// Flushes the console and ends the program with the status.
[[noreturn]] void exitProgram(int status);

}  // namespace karsel::common::host
