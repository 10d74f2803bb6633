// Header completion of a subset font: validate it as a font reader would, then set the number
// of characters in its layout from the characters that are really there.
#pragma once

#include "fontinst/scalable/SkfFont.h"

#include <span>

namespace karsel::scalable {

// Checks `font` (the whole subset font) and rewrites its layout count in place: the span from
// the first character index to the highest present one within the old layout count, at most
// 256 (0 when no character is present). Returns the fault that makes the font unusable, in
// which case `font` is unchanged.
[[nodiscard]] FontError completeHeader(std::span<Byte> font);

// The layout count completeHeader would write (the font must have passed checkFont).
[[nodiscard]] std::uint16_t completedLayoutCount(std::span<const Byte> font);

} // namespace karsel::scalable
