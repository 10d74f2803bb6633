// The scalable installer's character-set file ("$CST" text): key lines naming the set, then
// mapping lines "code:identifier" or "code=identifier". Read into a plain table and written back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace karsel::fontinst {

// A character set as the subsetter uses it: the codes firstCode .. firstCode + count() - 1,
// each with the vendor identifier of the character that gets the code (-1 where none does).
struct CharSet {
    static constexpr std::int16_t kNoCharacter = -1;
    static constexpr std::size_t kLabelMax = 63;

    std::uint16_t firstCode = 0;
    std::vector<std::int16_t> ids;  // one per code from firstCode on
    std::string label = "<unknown name>";
    std::array<char, 2> vendorId{'X', 'X'};
    std::array<char, 2> charSetId{'X', 'X'};

    [[nodiscard]] std::uint16_t count() const { return static_cast<std::uint16_t>(ids.size()); }
    // The identifier mapped to code, or kNoCharacter outside the table and in its holes.
    [[nodiscard]] std::int16_t idOf(unsigned code) const;
};

enum class CharSetStatus {
    ok = 0,
    notCharSetFile,  // the text does not begin with "$CST"
    noMapping,       // no mapping line that could be used
};

struct CharSetResult {
    CharSetStatus status = CharSetStatus::ok;
    CharSet set;
};

// Reads a character-set file held in memory. Codes are 0 to 32767 and identifiers 16-bit
// signed; a mapping line with a number outside those ranges counts as a line of another form.
// A code mapped twice keeps its last identifier.
[[nodiscard]] CharSetResult readCharSetFile(std::span<const Byte> data);

// Writes a character set as a file that readCharSetFile reads back to the same set (holes are
// left out; every line ends in CR LF).
[[nodiscard]] Bytes writeCharSetFile(const CharSet& set);

}  // namespace karsel::fontinst
