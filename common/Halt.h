// The run time's fatal stop: one line on the screen, then the program ends. Used for the
// conditions no caller can recover from (the heap cannot grow, a block is freed twice).
#pragma once

#include <string_view>

namespace karsel::common {

inline constexpr std::string_view kHeapOverflow = "Heap overflow";
inline constexpr std::string_view kProgramHalted = "Program HALTed";
// The exit status of a fatal stop (an ordinary run always ends with 0).
inline constexpr int kHaltExitStatus = 1;

// Writes message and a line end to standard error and ends the program with kHaltExitStatus.
[[noreturn]] void Halt(std::string_view message);

}  // namespace karsel::common
