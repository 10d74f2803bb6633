// Lines, tokens, the recursive menu parse and the error report of the MenuSpec reader.
#include "menutool/MenuSpecReader.h"

#include <algorithm>
#include <utility>

#include "common/INS.h"
#include "common/NumConv.h"

namespace karsel::menutool {
namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kTab = 9;
constexpr Byte kCtrlZ = 26;  // ends a DOS text file
constexpr std::size_t kMessageField = 63;
constexpr std::size_t kSentencePart = 80;

constexpr std::string_view kUnexpectedEnd = "Unexpected end of file";
constexpr std::string_view kEmptyMenu = "Must have at least one pick per menu";
constexpr std::string_view kNoPick = "No pick defined for this menu yet";
constexpr std::string_view kTooManyPicks = "Too many picks.  No more than 16 per menu allowed";
constexpr std::string_view kNoPickPending = "Next pick not yet given";
constexpr std::string_view kUnknownSentence = "Unknown Macro Sentence: {/";
constexpr std::string_view kUnexpected = "Unexpected:";
constexpr std::string_view kErrorLine = "***** ERROR *****   Line#";

char upperAscii(char c) { return static_cast<char>(common::InsUpper(static_cast<std::uint8_t>(c))); }

}  // namespace

MarkedName takeHotKeyMarkers(std::string text)
{
    MarkedName m;
    m.hotKeyChar = text.empty() ? 0 : static_cast<std::uint8_t>(upperAscii(text[0]));
    // A "~" with no character left to mark is not a marker and stays in the name.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '~' || i + 1 >= text.size()) continue;
        if (text[i + 1] == '~') {
            if (i + 2 >= text.size()) continue;
            m.hotKeyPos = static_cast<std::uint8_t>(i + 1);
            m.hotKeyChar = static_cast<std::uint8_t>(text[i + 2]);
            text.erase(i, 3);
        } else {
            m.hotKeyPos = static_cast<std::uint8_t>(i + 1);
            m.hotKeyChar = static_cast<std::uint8_t>(upperAscii(text[i + 1]));
            text.erase(i, 1);
        }
    }
    m.name = std::move(text);
    return m;
}

// The state of one open menu on the recursion.
struct MenuSpecReader::Level {
    MenuEntry& menu;
    bool descriptionPending = false;
};

MenuSpecReader::MenuSpecReader(std::span<const Byte> text, SentenceLookup lookup, std::uint16_t defaultKey,
                               MenuProgress progress)
    : text_(text), lookup_(std::move(lookup)), defaultKey_(defaultKey), progress_(std::move(progress)),
      menus_(std::make_unique<MenuTable>()), pool_(std::make_unique<StringPool>())
{
    (void)runEnd(true);
}

// The first CR, LF or Ctrl-Z at or after at_, or the end of the text. `fresh` searches for
// each of them, otherwise only for those that at_ has passed.
std::size_t MenuSpecReader::runEnd(bool fresh)
{
    static constexpr std::array<char, 3> kStops = {kCR, kLF, static_cast<char>(kCtrlZ)};
    const std::string_view text(reinterpret_cast<const char*>(text_.data()), text_.size());
    std::size_t end = text.size();
    for (std::size_t k = 0; k < kStops.size(); ++k) {
        if (fresh || nextStop_[k] < at_) nextStop_[k] = std::min(text.find(kStops[k], at_), text.size());
        end = std::min(end, nextStop_[k]);
    }
    return end;
}

// A CR ends a line; a LF is skipped wherever it stands, so a text with LF line ends alone is one
// line, as the host reads it. Characters past the 255th of a line are dropped.
bool MenuSpecReader::readLine(std::string& line, std::size_t& lastKept)
{
    line.clear();
    lastKept = 0;
    while (at_ < text_.size()) {
        // The run of characters up to the next CR, LF or end of text, kept as far as it fits.
        const std::size_t end = runEnd();
        const std::size_t from = line.size();
        line.append(reinterpret_cast<const char*>(text_.data()) + at_, std::min(kLineCapacity - from, end - at_));
        for (std::size_t k = line.size(); k > from; --k) {
            if (line[k - 1] != ' ' && line[k - 1] != kTab) {
                lastKept = k;
                break;
            }
        }
        at_ = end;
        if (at_ == text_.size() || text_[at_] == kCtrlZ) break;
        if (text_[at_++] == kCR) return true;
    }
    at_ = text_.size();
    return lastKept > 0;
}

bool MenuSpecReader::nextToken()
{
    for (;;) {
        while (scan_ > line_.size()) {
            std::size_t lastKept = 0;
            if (!readLine(line_, lastKept)) {
                line_.clear(); // a last line of blanks yields no token, now or on a later call
                return false;
            }
            ++lineNumber_;
            history_[historyNext_].assign(line_, 0, kHistoryWidth);
            historyNext_ = (historyNext_ + 1) % kHistoryLines;
            line_.resize(lastKept);
            if (line_.find(kTab) != std::string::npos) std::replace(line_.begin(), line_.end(), kTab, ' ');
            scan_ = 1;
        }
        while (scan_ <= line_.size() && line_[scan_ - 1] == ' ') ++scan_;
        if (scan_ <= line_.size()) break;
    }
    const char first = line_[scan_ - 1];
    const bool quoted = first == '"' || first == '\'';
    const char closing = quoted ? first : ' ';
    token_.assign(1, quoted ? '"' : first);
    const std::size_t from = scan_; // index of the character after the first
    const std::size_t stop = std::min(line_.find(closing, from), line_.size());
    token_.append(line_, from, stop - from);
    scan_ = stop + 1;
    if (quoted) ++scan_;
    return true;
}

MenuSpecReader::Outcome MenuSpecReader::readTree()
{
    while (nextToken())
        if (token_ == "(") return parseMenu() ? Outcome::Parsed : Outcome::Failed;
    return Outcome::NoTree;
}

bool MenuSpecReader::parseMenu()
{
    ++menuCount_;
    if (progress_) progress_(menuCount_);
    if (menuCount_ > kMaxMenus) return fail(kTooComplex);
    Level level{(*menus_)[menuCount_ - 1]};
    level.menu.pickCount = 0;
    level.menu.width = 0;
    for (;;) {
        if (!nextToken()) return fail(kUnexpectedEnd);
        if (token_ == ")") {
            if (level.menu.pickCount == 0) return fail(kEmptyMenu);
            return true;
        }
        if (!parseItem(level)) return false;
    }
}

bool MenuSpecReader::parseItem(Level& level)
{
    if (token_ == "(") {
        PickEntry* pick = lastPick(level);
        if (!pick) return false;
        pick->submenu = static_cast<std::uint16_t>(menuCount_);
        return parseMenu();
    }
    if (token_.size() > 2 && token_.starts_with("?=")) {
        PickEntry* pick = lastPick(level);
        if (!pick) return false;
        common::String digits(std::string_view(token_).substr(2));
        pick->queryValue = common::TextToCard(digits).value;  // no digits, or above 65535: 0
        return true;
    }
    if (token_.front() == '"') return parseQuoted(level);
    return parseKeyword(level);
}

bool MenuSpecReader::parseQuoted(Level& level)
{
    std::string text = token_.substr(1);
    if (!level.descriptionPending) return addPick(level, std::move(text));
    level.descriptionPending = false;
    const std::optional<std::uint16_t> handle = pool_->store(text);
    if (!handle) return fail(kTooComplex);
    level.menu.picks[level.menu.pickCount - 1].description = *handle;
    return true;
}

// A new pick with the defaults, its hot key taken from the "~" markers of its name.
bool MenuSpecReader::addPick(Level& level, std::string text)
{
    if (level.menu.pickCount >= kMaxPicks) return fail(kTooManyPicks);
    if (treePicks_ >= kMaxTreePicks) return fail(kTooComplex);
    ++treePicks_;
    PickEntry& pick = level.menu.picks[level.menu.pickCount++];
    pick = PickEntry{};
    pick.exitAction = ExitAction::Quit;
    pick.hasDescription = true;
    pick.sentenceKey = defaultKey_;
    const MarkedName marked = takeHotKeyMarkers(std::move(text));
    pick.hotKeyPos = marked.hotKeyPos;
    pick.hotKeyChar = marked.hotKeyChar;
    level.descriptionPending = true;
    const std::optional<std::uint16_t> handle = pool_->store(marked.name);
    if (!handle) return fail(kTooComplex);
    pick.name = *handle;
    return true;
}

bool MenuSpecReader::parseKeyword(Level& level)
{
    for (char& c : token_) c = upperAscii(c);
    const auto setExit = [&](ExitAction action) {
        PickEntry* pick = lastPick(level);
        if (pick) pick->exitAction = action;
        return pick != nullptr;
    };
    if (token_ == "QUIT") return setExit(ExitAction::Quit);
    if (token_ == "STAY") return setExit(ExitAction::Stay);
    if (token_ == "GOUP") return setExit(ExitAction::GoUp);
    if (token_ == "DISPLAY-ONLY" || token_ == "STATUS-ONLY") {
        if (!level.descriptionPending) return fail(kNoPickPending);
        level.descriptionPending = false;
        PickEntry* pick = lastPick(level);
        if (!pick) return false;
        pick->hasDescription = false;
        pick->statusOnly = token_ == "STATUS-ONLY";
        return true;
    }
    if (token_ == "{/") return parseSentence(level);
    if (token_.front() == ';') return true;
    return fail(kUnexpected, token_);
}

// "{/" and the word group;command} after it; the word's last character is dropped whatever
// it is, and every ";" in it is dropped.
bool MenuSpecReader::parseSentence(Level& level)
{
    if (!nextToken()) return fail(kUnexpected, "{/");
    PickEntry* pick = lastPick(level);
    if (!pick) return false;
    std::string group;
    std::string command;
    bool inCommand = false;
    for (std::size_t i = 0; i + 1 < token_.size(); ++i) {
        const char c = token_[i];
        if (c == ';') inCommand = true;
        else if (std::string& part = inCommand ? command : group; part.size() < kSentencePart) part.push_back(c);
    }
    const std::uint16_t key = lookup_ ? lookup_(group, command) : kNone;
    if (key == kNone) return fail(kUnknownSentence, token_);
    pick->sentenceKey = key;
    return true;
}

PickEntry* MenuSpecReader::lastPick(Level& level)
{
    if (level.menu.pickCount == 0) {
        fail(kNoPick);
        return nullptr;
    }
    return &level.menu.picks[level.menu.pickCount - 1];
}

bool MenuSpecReader::fail(std::string_view message, std::string_view detail)
{
    if (!report_.empty()) return false;  // the first error stands
    for (std::size_t k = 0; k < kHistoryLines; ++k)
        report_.append(history_[(historyNext_ + k) % kHistoryLines]).append("\r\n");
    report_.append("\r\n");
    report_.append(kErrorLine).append(" ").append(std::to_string(lineNumber_)).append("\r\n");
    std::string field(message);
    field.resize(std::max(kMessageField, field.size()), ' ');
    report_.append(field).append(detail).append("\r\n");
    return false;
}

}  // namespace karsel::menutool
