// Fields of a string between separator characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/String.h"

namespace karsel::common {

// The n-th (0-based) field of s between separator characters, cut to target's capacity; two
// adjacent separators give an empty field, and an empty s has one empty field. False (and an
// empty target) when s has no such field.
[[nodiscard]] bool Field(const String& s, std::uint8_t separator, std::size_t n, String& target);

}  // namespace karsel::common
