// Replacing a file in one step: the new version, written in full under a temporary name in the
// same folder, takes the old file's name, so a crash at any moment leaves the old or the new.
#pragma once

#include "platform/Dos.h"

#include <string_view>

namespace karsel::dos {

// Renames `from` over `to` (which may exist) in one host step; both names on one drive.
// 2 when `from` is missing, 5 when `to` is a directory or read-only, 17 across drives.
[[nodiscard]] Error replaceFile(std::string_view from, std::string_view to);

} // namespace karsel::dos
