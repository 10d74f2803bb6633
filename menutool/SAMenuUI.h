// Macro sentence lookups over the seed's sentence table: name to key (reader), key to text
// (writer) and key to template menu (builder). The table is searched in the file, one 10-byte
// entry per probe; the names come from the seed's in-memory copy of their section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "menutool/SAMUIFile.h"

namespace karsel::menutool {

// Longest sentence name (group, ";", command) that name to key compares.
inline constexpr std::size_t kMaxSentenceName = 55;

// Binary search for an exact key; gives the 1-based entry number.
[[nodiscard]] std::optional<std::uint16_t> findKey(SeedMenu& seed, std::uint16_t key);

// Key of the sentence "group;command" (case folded through the seed's upper-case map), or
// kNone when the seed has no such sentence.
[[nodiscard]] std::uint16_t nameToKey(SeedMenu& seed, std::string_view group, std::string_view command);

// "{/ group;command}" for a key; group and command are empty when the key is unknown.
[[nodiscard]] std::string keyToText(SeedMenu& seed, std::uint16_t key);

// Global menu index of the sentence's template menu; kNone for key 0, kNone or an unknown key.
[[nodiscard]] std::uint16_t keyToTemplate(SeedMenu& seed, std::uint16_t key);

} // namespace karsel::menutool
