// Making the compiled menu file (.MP) from a menu resource file (.MU): the run-time resources
// copied byte for byte, in the order of the .MU directory.
#pragma once

#include <cstdint>

#include "common/String.h"

namespace karsel::menucomp {

enum class MpResult : std::uint8_t {
    made = 0,        // the .MP file was made
    sourceFailed = 1, // the source could not be opened as a menu resource file
    targetFailed = 2, // the .MP file could not be made, or copying a resource failed
};

// Makes the .MP file for source inside the target folder ("" = the current directory).
// Leaves the file status of the failure (not of the closing that follows it).
[[nodiscard]] MpResult MakeMpFile(const common::String& source, const common::String& target);

}  // namespace karsel::menucomp
