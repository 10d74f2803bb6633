// The MenuSpec writer: walks the selected tree of the seed depth-first from its root and
// writes each menu and pick in the fixed MenuSpec layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "menutool/MenuUITypes.h"
#include "menutool/SAMUIFile.h"

namespace karsel::menutool {

// Where the text goes (a file or the console).
class SpecOutput {
  public:
    virtual ~SpecOutput() = default;
    // Takes the next piece of text; false when it could not be written whole.
    [[nodiscard]] virtual bool write(std::string_view text) = 0;
    // Called as each menu starts, with the menu's index in the tree.
    virtual void menuStarted(std::uint16_t /*menu*/) {}
};

enum class WriteOutcome {
    written,        // the whole tree
    outputRefused,  // the output refused a piece
    seedUnreadable, // a read of the seed failed
    tooComplex,     // the text would pass what the reader can hold (menus, picks, string pool)
};

// Writes menu 0 of the selected tree and everything below it. A link to a menu that is
// already open on the walk (a cycle in a damaged seed) is not followed. Stops at the first
// piece that the output refuses, that a failed seed read would spoil, or that the reader could
// not take (so that a tree whose menus share submenus cannot grow without bound); nothing more
// is written then.
[[nodiscard]] WriteOutcome writeMenuSpec(SeedMenu& seed, SpecOutput& out);

// The pieces of the layout, for the writer and its tests.

// Codes 1 to 31, the double quote and 255 as a backslash and three digits; cut at 255.
[[nodiscard]] std::string escapeSpecText(std::string_view text);

// The name with its hot-key markers: "~" before the hot key when it is not the first
// character, or "~~" and the hot-key character where the key is not the character there.
[[nodiscard]] std::string markHotKey(std::string_view name, std::uint8_t position, std::uint8_t hotKey);

// The two lines of one pick at the given depth (the depth of its menu plus one), each ending
// in CR LF. `sentence` is the "{/ group;command}" text of the pick's key.
[[nodiscard]] std::string pickLines(const PickEntry& pick, std::string_view name,
                                    std::string_view description, std::string_view sentence,
                                    std::size_t depth);

} // namespace karsel::menutool
