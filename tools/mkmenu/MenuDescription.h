// The readable description of a seed menu file that mkmenu builds from: base menus, trees,
// picks with every stored field, sentences with their template menus, the global defaults,
// the character table and any further resources.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "menutool/MenuUITypes.h"

namespace karsel::mkmenu {

using menutool::ExitAction;

struct PickDesc {
    std::string name;
    std::optional<std::string> description; // present: the pick has a description
    bool statusOnly = false;
    ExitAction action = ExitAction::Quit;
    std::uint16_t query = 0;
    std::optional<std::uint16_t> submenu; // menu of the same tree (index within it)
    std::optional<std::uint16_t> link;    // raw global index in the submenu field
    std::optional<std::uint8_t> hotPos;
    std::optional<std::uint8_t> hotChar;
    std::optional<std::string> sentence; // name of a described sentence
    std::optional<std::uint16_t> key;    // raw sentence key
    std::optional<std::uint16_t> flags;  // raw flags, replacing the ones made from the fields
    std::uint16_t templateWord = menutool::kNoTemplateWord;
    std::array<Byte, 12> data{};
    int line = 0;
};

struct MenuDesc {
    std::vector<PickDesc> picks;
    std::optional<std::uint8_t> width;
    std::uint8_t templateByte = 0;
    std::optional<std::uint16_t> count;  // raw pick count
    std::optional<std::uint16_t> shares; // uses the pick records of an earlier menu
    int line = 0;
};

struct TreeDesc {
    std::uint16_t id = 0;
    std::vector<MenuDesc> menus;
};

struct SentenceDesc {
    std::string name; // group;command
    std::uint16_t templateMenu = menutool::kNone;
    std::optional<std::uint16_t> key;
    std::uint16_t reserved2 = 0;
    std::uint16_t reserved8 = 0;
    int line = 0;
};

struct ResourceDesc {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    Bytes data;
};

struct MenuDescription {
    std::uint16_t kind = menutool::kMenuFileKind;
    std::string charTable = "ASCII";
    std::size_t defaultsSize = 442;
    bool withHeader = true;   // "omit header" leaves the header resource out
    bool withDefaults = true; // "omit defaults" leaves the global defaults out
    std::vector<std::pair<std::size_t, Byte>> defaultsBytes;
    std::vector<std::pair<Byte, Byte>> upper;
    std::vector<ResourceDesc> resources;
    std::vector<std::string> extraStrings;
    std::vector<SentenceDesc> sentences;
    TreeDesc base;
    std::vector<TreeDesc> trees;
};

struct ParseResult {
    std::optional<MenuDescription> description;
    std::string error; // "line N: ..." when the text is not a valid description
};

[[nodiscard]] ParseResult parseDescription(std::string_view text);

} // namespace karsel::mkmenu
