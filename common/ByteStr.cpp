// Byte-block primitives: plain loops, so that the direction of every copy is explicit.
#include "common/ByteStr.h"

namespace karsel::common {

// With dst below src, each source byte is read before a write can reach it. With dst one above
// src, the first byte would be repeated through the block.
void CopyBytesLH(const std::uint8_t* src, std::uint8_t* dst, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
}

void CopyBytesHL(const std::uint8_t* src, std::uint8_t* dst, std::size_t n)
{
    // The index is i - 1 because an unsigned counter cannot pass below 0 to end the loop.
    for (std::size_t i = n; i > 0; --i) dst[i - 1] = src[i - 1];
}

void FillBytes(std::uint8_t* dst, std::size_t n, std::uint8_t value)
{
    for (std::size_t i = 0; i < n; ++i) dst[i] = value;
}

void FillWords(std::uint16_t* dst, std::size_t n, std::uint16_t value)
{
    for (std::size_t i = 0; i < n; ++i) dst[i] = value;
}

namespace {
// The sign of count gives the direction and its size the limit. A count of -3 reads p[0], p[-1],
// p[-2], and a hit on p[-2] returns 2.
template <class T> std::size_t scan(const T* p, std::ptrdiff_t count, T value, ScanMode mode)
{
    const std::ptrdiff_t step = count < 0 ? -1 : 1;
    const std::size_t n = static_cast<std::size_t>(count < 0 ? -count : count);
    for (std::size_t i = 0; i < n; ++i) {
        const T c = *(p + static_cast<std::ptrdiff_t>(i) * step);
        // Comparing the two truth values lets one test serve both modes.
        if ((c == value) == (mode == ScanMode::equal)) return i;
    }
    return n;
}
}  // namespace

std::size_t ScanBytes(const std::uint8_t* p, std::ptrdiff_t count, std::uint8_t value, ScanMode mode)
{
    return scan(p, count, value, mode);
}

std::size_t ScanWords(const std::uint16_t* p, std::ptrdiff_t count, std::uint16_t value, ScanMode mode)
{
    return scan(p, count, value, mode);
}

int CompBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

}  // namespace karsel::common
