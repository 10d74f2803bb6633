// Character classification and case mapping behind the string operations. The menu programs
// run it in plain ASCII mode: the national tables are never loaded.
#pragma once

#include <cstdint>

namespace karsel::common {

// a..z to A..Z; every other code maps to itself.
[[nodiscard]] constexpr std::uint8_t InsUpper(std::uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}
// A..Z to a..z; every other code maps to itself.
[[nodiscard]] constexpr std::uint8_t InsLower(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}
// True for A..Z and a..z.
[[nodiscard]] constexpr bool InsIsLetter(std::uint8_t c) { return InsUpper(c) >= 'A' && InsUpper(c) <= 'Z'; }
[[nodiscard]] constexpr bool InsIsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace karsel::common
