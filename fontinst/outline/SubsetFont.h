// Making a subset font: the characters of a set, in the set's order, rescaled from the source
// font's outline resolution, with the plaid hints, extents, hierarchy values and kerning data
// that the job's options keep.
#pragma once

#include "fontinst/outline/ErrorLog.h"
#include "fontinst/outline/OutlineFont.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace karsel::outline {

// Job options (the header's content flags plus the bits that no key clears).
namespace option {
inline constexpr std::uint16_t kDefault = 0x0F0E;
inline constexpr std::uint16_t kExtents = 0x0002 | 0x0004;
inline constexpr std::uint16_t kTracks = 0x0020 | 0x0040 | 0x0080;
} // namespace option

// The key selector that the generator writes into every subset font.
inline constexpr std::uint16_t kGeneratorKeySelector = 0x2B17;
inline constexpr std::size_t kPlaidWorkBytes = 10000;

struct SubsetRequest {
    std::vector<std::uint16_t> ids; // the set, in directory order
    std::uint16_t options = option::kDefault;
    int resolution = 0;        // units per em of the subset font
    std::string date;          // "20 Dec 26"
    std::uint32_t created = 0; // creation time field
};

// Makes the subset font (reports 122 to 136 and 129 as the failures arise). Dots of progress
// go to `console`. The layout name is left as the source's; the caller puts the set's label in.
[[nodiscard]] std::optional<OutlineFont> makeSubsetFont(const OutlineFont& source,
                                                        const SubsetRequest& request, ErrorLog& log,
                                                        MemoryTable& memory,
                                                        const std::function<void(std::string_view)>& console);

// floor(v × scale + 0.5), the rounding of every scaled value.
[[nodiscard]] long long scaleValue(long long v, double scale);

} // namespace karsel::outline
