// The full consistency check of a scalable font: everything a font reader relies on before it
// scales a character (header, offsets, directory, every record, constraints, pairs).
#pragma once

#include "fontinst/scalable/SkfFont.h"

#include <span>

namespace karsel::scalable {

// Compound characters may nest this deep (a cycle of components exceeds any depth).
inline constexpr int kMaxCompoundDepth = 8;

// The first fault found, or no error for a consistent font.
[[nodiscard]] FontError checkFont(std::span<const Byte> font);

} // namespace karsel::scalable
