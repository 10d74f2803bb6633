// The name of the compiled menu file and which resources of a menu file go into it.
#pragma once

#include <cstdint>

#include "common/String.h"

namespace karsel::menucomp {

inline constexpr std::size_t kMpPathCapacity = 80;

// The .MP path: the source's name without directory and extension, with ".MP", behind the
// target folder (a '\' is added unless the target is empty or already ends in '\' or '/').
// Both '\' and '/' separate folders, so host paths keep their folders.
[[nodiscard]] common::String BuildMpPath(const common::String& source, const common::String& target);

// TRUE for the resources the spreadsheet needs at run time: the character tables (type 8,
// id 1) and the menu records and values with a nonzero id (types 9 and 10).
[[nodiscard]] constexpr bool IsRunTimeResource(std::uint16_t id, std::uint16_t type)
{
    return (type == 8 && id == 1) || ((type == 9 || type == 10) && id != 0);
}

}  // namespace karsel::menucomp
