// Subsetting a scalable source font to a character set: a plan (which characters, components,
// constraints and pairs stay, and their new numbers), then the write of the subset font.
#pragma once

#include "base/Bytes.h"
#include "fontinst/shared/CharSetFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace karsel::scalable {

// Results of a subset run. Anything else negative is an internal error.
enum SubsetResult : int {
    kSubsetOk = 0,
    kSubsetCharMissing = -1, // a character of the set is not in the source font
    kSubsetSourceOpen = -2,  // the source font cannot be opened
    kSubsetCharSetBad = -3,  // the character-set file cannot be opened or is not valid
    kSubsetWriteFailed = -4, // the subset font cannot be created or written
    kSubsetSourceBad = -5,   // the source font is bad
    kSubsetNoMemory = -6,    // out of working memory
    kSubsetBadPlatform = -7, // a platform number is not 1
    kSubsetInternal = -8,    // an internal error
};

struct SubsetOptions {
    bool dropTracks = false;
    bool dropPairs = false;
    int sourcePlatform = 1;
    int subsetPlatform = 1;
};

// The manufacturing date written into the subset font's header.
struct FontDate {
    int day = 1;   // 1..31
    int month = 1; // 1..12
    int year = 1992;
};

// Working memory that one run may hold at once.
inline constexpr std::size_t kDefaultSubsetMemory = std::size_t{64} << 20;

struct SubsetOutcome {
    int result = kSubsetInternal;
    Bytes font; // the subset font when result is kSubsetOk, else empty
};

// Makes the subset font of `source` for `charSet` (codes with identifier -1 stay empty). Pure: nothing
// outside the bytes is touched. The subset font keeps the source's access key; it uses the 2-byte directory
// form when it is smaller than 65536 bytes, the 3-byte form otherwise.
[[nodiscard]] SubsetOutcome subsetFont(std::span<const Byte> source, const fontinst::CharSet& charSet,
                                       const SubsetOptions& options, const FontDate& date,
                                       std::size_t memoryLimit = kDefaultSubsetMemory);

// The 10-byte date field: "05 Jun 92" and a NUL.
[[nodiscard]] std::array<Byte, 10> dateField(const FontDate& date);

} // namespace karsel::scalable
