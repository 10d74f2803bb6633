// Byte-block primitives under the string and number operations: directional copies that make
// overlapping moves safe, fills, scans and a block compare.
#pragma once

#include <cstddef>
#include <cstdint>

namespace karsel::common {

// Copies n bytes from src to dst starting at the lowest address (safe when dst is below src).
void CopyBytesLH(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);
// Copies n bytes from src to dst starting at the highest address (safe when dst is above src).
void CopyBytesHL(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);
void FillBytes(std::uint8_t* dst, std::size_t n, std::uint8_t value);
void FillWords(std::uint16_t* dst, std::size_t n, std::uint16_t value);

enum class ScanMode : std::uint8_t { equal, different };

// Searches from p for the first byte that equals (or differs from) value: forwards over count
// bytes for a positive count (p[0], p[1], ...), backwards for a negative one (p[0], p[-1], ...).
// Returns how many bytes lie before the one found, or |count| when there is none.
[[nodiscard]] std::size_t ScanBytes(const std::uint8_t* p, std::ptrdiff_t count, std::uint8_t value,
                                    ScanMode mode);
// The same over 16-bit words; the distance counts words.
[[nodiscard]] std::size_t ScanWords(const std::uint16_t* p, std::ptrdiff_t count, std::uint16_t value,
                                    ScanMode mode);
// Compares n bytes as unsigned values: 1 when a's first differing byte is greater, -1 when it
// is smaller, 0 when the blocks are equal.
[[nodiscard]] int CompBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

}  // namespace karsel::common
