// The MenuSpec reader: turns MenuSpec text into the fixed table of at most 251 menus and the
// string pool, stopping at the first error with a report of the last ten lines read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "menutool/KSMStrings.h"
#include "menutool/MenuTree.h"

namespace karsel::menutool {

// The reader's message for a tree past what it can hold; the writer stops with it too.
inline constexpr std::string_view kTooComplex = "OUT OF MEMORY,  Menu too complex";

// Name to key: the key of the sentence group;command, or kNone when the seed has none.
using SentenceLookup = std::function<std::uint16_t(std::string_view group, std::string_view command)>;
// Called at the start of every menu parsed with the number of menus read so far.
using MenuProgress = std::function<void(unsigned menuCount)>;

// The hot key that the "~" markers of a pick name set, and the name without them.
struct MarkedName {
    std::string name;
    std::uint8_t hotKeyPos = 1;
    std::uint8_t hotKeyChar = 0;
};
// Reads the markers of a quoted pick name as the reader does: "~c" marks c (upper-cased), "~~c"
// marks c as written; without a marker the key is the first character, upper-cased.
[[nodiscard]] MarkedName takeHotKeyMarkers(std::string text);

class MenuSpecReader {
public:
    static constexpr unsigned kMaxMenus = kMaxTreeMenus;
    static constexpr unsigned kMaxTreePicks = 2340;  // 28-byte picks in a 16-bit pick area
    static constexpr std::size_t kLineCapacity = 255;
    static constexpr std::size_t kHistoryWidth = 79;
    static constexpr std::size_t kHistoryLines = 10;

    enum class Outcome {
        NoTree,  // the text holds no "(" word: nothing to do, nothing reported
        Failed,  // a syntax error; report() holds its text
        Parsed,  // the tree is in menus() and pool()
    };

    // `text` is the whole MenuSpec file; it must outlive the reader. `defaultKey` is the key a
    // pick gets when its text names no sentence.
    MenuSpecReader(std::span<const Byte> text, SentenceLookup lookup, std::uint16_t defaultKey,
                   MenuProgress progress = {});

    // Skips every token before the first "(" word and parses the root menu from there.
    [[nodiscard]] Outcome readTree();

    // The error report: the ten history lines, an empty line, the line number and the message,
    // every line ending in CR LF. Empty unless readTree() failed.
    [[nodiscard]] const std::string& report() const { return report_; }

    [[nodiscard]] const MenuTable& menus() const { return *menus_; }
    [[nodiscard]] MenuTable& menus() { return *menus_; }
    [[nodiscard]] unsigned menuCount() const { return menuCount_; }
    [[nodiscard]] const StringPool& pool() const { return *pool_; }
    [[nodiscard]] unsigned lineNumber() const { return lineNumber_; }

private:
    struct Level;

    [[nodiscard]] std::size_t runEnd(bool fresh = false);
    [[nodiscard]] bool readLine(std::string& line, std::size_t& lastKept);
    [[nodiscard]] bool nextToken();
    [[nodiscard]] bool parseMenu();
    [[nodiscard]] bool parseItem(Level& level);
    [[nodiscard]] bool parseQuoted(Level& level);
    [[nodiscard]] bool parseKeyword(Level& level);
    [[nodiscard]] bool parseSentence(Level& level);
    [[nodiscard]] bool addPick(Level& level, std::string text);
    [[nodiscard]] PickEntry* lastPick(Level& level);
    bool fail(std::string_view message, std::string_view detail = {});

    std::span<const Byte> text_;
    std::size_t at_ = 0;
    // The first CR, LF and Ctrl-Z from at_ on (the size of the text for none), each searched for
    // again only once at_ has passed it, so no part of the text is searched twice for one.
    std::array<std::size_t, 3> nextStop_{};
    SentenceLookup lookup_;
    std::uint16_t defaultKey_;
    MenuProgress progress_;

    std::string line_;
    std::size_t scan_ = 1;
    std::string token_;
    unsigned lineNumber_ = 0;
    std::array<std::string, kHistoryLines> history_;  // the last lines read, oldest at historyNext_
    std::size_t historyNext_ = 0;

    unsigned menuCount_ = 0;
    unsigned treePicks_ = 0;
    std::unique_ptr<MenuTable> menus_;
    std::unique_ptr<StringPool> pool_;
    std::string report_;
};

}  // namespace karsel::menutool
