// The outline installer's character-set file ("$CSDTXT" text): a code character, a label and
// the character identifiers of a subset font in directory order.
#pragma once

#include "base/Bytes.h"
#include "fontinst/outline/ErrorLog.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::outline {

inline constexpr std::size_t kMaxSetCharacters = 1023;
inline constexpr std::size_t kMaxLabel = 69;

struct CharacterSet {
    char codeCharacter = 0; // 0 when none
    std::string label;      // the subset font's layout name
    std::vector<std::uint16_t> ids;
};

// Reads a character-set file held in memory. Warnings 111 (not a set: nothing is returned),
// 112 (more than 1023 identifiers: the first 1023 are kept) and 113 (an identifier outside 0
// to 65535: the line is skipped) go to the log with `name` in their text.
[[nodiscard]] std::optional<CharacterSet> readCharacterSet(std::span<const Byte> data, std::string_view name,
                                                           ErrorLog& log);

} // namespace karsel::outline
