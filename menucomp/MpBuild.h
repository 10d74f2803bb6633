// The MPBUILD program: its six messages (built in, or replaced line by line from MPBUILD.DAT
// in the current directory) and the main sequence around MakeMpFile.
#pragma once

#include <array>

#include "common/String.h"

namespace karsel::menucomp {

inline constexpr std::size_t kMessageCapacity = 80;
using MessageTable = std::array<common::String, 6>;

// The built-in messages 1 to 6 (index 0 to 5).
[[nodiscard]] MessageTable DefaultMessages();
// The messages with the first six lines of MPBUILD.DAT in the current directory put in place
// of the defaults; a missing or unreadable file changes nothing.
[[nodiscard]] MessageTable LoadMessages();

// The whole program after the foundation has started.
void RunMpBuild();

}  // namespace karsel::menucomp
