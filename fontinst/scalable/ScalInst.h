// The scalable-font installer: reads a typeface package, lets the user choose the character
// set and the typefaces (or takes them from a batch argument), copies, registers, subsets and
// completes the fonts and adds them to the host's font catalogue.
#pragma once

#include <span>
#include <string>

namespace karsel::scalable {

// Runs the installer over the program's arguments (without the program name); returns the
// exit status: 0 when the installation completed, 1 when it stopped.
[[nodiscard]] int runScalInst(std::span<const std::string> args);

}  // namespace karsel::scalable
