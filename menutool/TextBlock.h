// Compressed menu text: the first character as it is, then 4-bit codes two to a byte (low half
// first), with a primary set of 14 frequent characters, a secondary set of 16 and a raw escape.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace karsel::menutool {

// The stored bytes of a compressed text (without the length byte that precedes them in a
// menu file), at most `capacity` bytes: characters that do not fit whole are dropped with
// the rest of the text.
[[nodiscard]] Bytes compressText(std::string_view text, std::size_t capacity = 255);

// The same into `out` (its size is the capacity): gives the number of bytes stored there and
// sets `characters` to the number of characters of `text` they hold, which is what
// decompressText gives back for them (when its capacity is not less).
[[nodiscard]] std::size_t compressTextInto(std::string_view text, std::span<Byte> out,
                                           std::size_t& characters);

// The text of `stored` compressed bytes, at most `capacity` characters.
[[nodiscard]] std::string decompressText(std::span<const Byte> stored, std::size_t capacity = 255);

} // namespace karsel::menutool
