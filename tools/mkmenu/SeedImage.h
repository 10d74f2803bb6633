// Lays out a seed menu file from its description: the resource container (header, global
// defaults, character table, further resources, directory), then the sentence names, the
// extra strings, the sorted sentence table, the base menus and every tree.
#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"
#include "menutool/MenuUITypes.h"
#include "tools/mkmenu/MenuDescription.h"

namespace karsel::mkmenu {

struct SeedImage {
    Bytes file;
    menutool::MenuFileHeader header;
    Bytes defaults; // the global defaults record (without its length word)
};

// The image, or nothing with a message in `error` when the description cannot be laid out
// (a group or area past 16 bits, an unknown sentence, too many names of one hash, ...).
[[nodiscard]] std::optional<SeedImage> buildSeed(const MenuDescription& description, std::string& error);

} // namespace karsel::mkmenu
