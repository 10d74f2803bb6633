// The MenuSpec writer: layout of menus and picks, escapes, hot-key markers and the sentence
// column.
#include "menutool/MenuSpecWriter.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/INS.h"
#include "menutool/KSMStrings.h"
#include "menutool/MenuSpecReader.h"
#include "menutool/SAMenuUI.h"

namespace karsel::menutool {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNameColumn = 25;
constexpr std::size_t kQueryColumn = 5;
constexpr std::size_t kDescriptionIndent = 5;
constexpr std::size_t kMaxText = 255;

std::string_view actionWord(ExitAction action)
{
    switch (action) {
    case ExitAction::Stay:
        return "Stay";
    case ExitAction::GoUp:
        return "GoUp";
    case ExitAction::Quit:
        break;
    }
    return "Quit";
}

// What reading the text back would take: the menus and picks it starts and the texts it
// stores, in a pool of the reader's size, so that the writer stops where the reader would.
class ReaderBudget {
  public:
    [[nodiscard]] bool takeMenu() { return ++menus_ <= MenuSpecReader::kMaxMenus; }

    // The name and description as written (escaped, with their markers); no description for a
    // pick written DISPLAY-ONLY or STATUS-ONLY.
    [[nodiscard]] bool takePick(const std::string& writtenName, const std::optional<std::string>& writtenDescription)
    {
        if (++picks_ > MenuSpecReader::kMaxTreePicks) return false;
        if (!pool_->store(takeHotKeyMarkers(writtenName).name)) return false;
        return !writtenDescription || pool_->store(*writtenDescription).has_value();
    }

  private:
    unsigned menus_ = 0;
    unsigned picks_ = 0;
    std::unique_ptr<StringPool> pool_ = std::make_unique<StringPool>();
};

// The two lines of a pick from its name and description as written (escaped, the name with its
// hot-key markers).
std::string writtenPickLines(const PickEntry& pick, std::string_view written, std::string_view writtenDescription,
                             std::string_view sentence, std::size_t depth)
{
    std::string line;
    line.reserve(2 * depth + written.size() + writtenDescription.size() + sentence.size() + 64);
    line.append(depth, ' ').append("\"").append(written).append("\" ");
    if (written.size() < kNameColumn)
        line.append(kNameColumn - written.size(), ' ');
    const std::string query = std::to_string(pick.queryValue);
    line.append(actionWord(pick.exitAction)).append("  ?=").append(query);
    // A sentence with an empty command is the default one and is left out. A query value of
    // five digits still gets one blank, so that the reader sees two words.
    if (sentence.size() >= 2 && sentence[sentence.size() - 2] != ';') {
        line.append(query.size() < kQueryColumn ? kQueryColumn - query.size() : 1, ' ');
        line.append(sentence);
    }
    line.append(kLineEnd);
    line.append(depth, ' ').append(kDescriptionIndent, ' ');
    if (pick.hasDescription)
        line.append("\"").append(writtenDescription).append("\"");
    else if (pick.statusOnly)
        line.append("STATUS-ONLY");
    else
        line.append("DISPLAY-ONLY");
    line.append(kLineEnd);
    return line;
}

// One level of the walk: the menu being written and the next pick to write.
struct Level {
    std::uint16_t menu;
    MenuEntry entry;
    std::size_t next = 0;
};

class TreeWalk {
  public:
    TreeWalk(SeedMenu& seed, SpecOutput& out) : seed_(seed), out_(out), open_(0x10000, false) {}

    WriteOutcome run()
    {
        WriteOutcome outcome = openMenu(0);
        while (outcome == WriteOutcome::written && !stack_.empty()) {
            Level& level = stack_.back();
            if (level.next == level.entry.pickCount) {
                outcome = closeMenu();
                continue;
            }
            const PickEntry pick = level.entry.picks[level.next++];
            outcome = writePick(pick);
            if (outcome == WriteOutcome::written && pick.submenu != kNone && !open_[pick.submenu])
                outcome = openMenu(pick.submenu);
        }
        return outcome;
    }

  private:
    WriteOutcome openMenu(std::uint16_t m)
    {
        if (!budget_.takeMenu())
            return WriteOutcome::tooComplex;
        MenuEntry entry = seed_.loadMenuEntry(m);
        if (seed_.readFailed())
            return WriteOutcome::seedUnreadable;
        out_.menuStarted(m);
        if (!out_.write(std::string(stack_.size(), ' ') + "(" + std::string(kLineEnd)))
            return WriteOutcome::outputRefused;
        open_[m] = true;
        stack_.push_back({m, entry});
        return WriteOutcome::written;
    }

    WriteOutcome closeMenu()
    {
        open_[stack_.back().menu] = false;
        stack_.pop_back();
        return out_.write(std::string(stack_.size(), ' ') + ")" + std::string(kLineEnd)) ? WriteOutcome::written
                                                                                          : WriteOutcome::outputRefused;
    }

    WriteOutcome writePick(const PickEntry& pick)
    {
        const std::string name = seed_.getString(StringGroup::Names, pick.name);
        const std::string description = pick.hasDescription
                                            ? seed_.getString(StringGroup::Descriptions, pick.description)
                                            : std::string();
        const std::string& sentence = sentenceText(pick.sentenceKey);
        if (seed_.readFailed())
            return WriteOutcome::seedUnreadable;
        const std::optional<std::string> writtenDescription =
            pick.hasDescription ? std::optional(escapeSpecText(description)) : std::nullopt;
        const std::string written = escapeSpecText(markHotKey(name, pick.hotKeyPos, pick.hotKeyChar));
        if (!budget_.takePick(written, writtenDescription))
            return WriteOutcome::tooComplex;
        return out_.write(writtenPickLines(pick, written, writtenDescription.value_or(std::string()), sentence,
                                           stack_.size()))
                   ? WriteOutcome::written
                   : WriteOutcome::outputRefused;
    }

    // The sentence of a key as written, looked up once a key: picks share few sentences.
    const std::string& sentenceText(std::uint16_t key)
    {
        auto found = sentences_.find(key);
        if (found == sentences_.end())
            found = sentences_.emplace(key, keyToText(seed_, key)).first;
        return found->second;
    }

    SeedMenu& seed_;
    SpecOutput& out_;
    std::unordered_map<std::uint16_t, std::string> sentences_;
    std::vector<bool> open_; // menus open on the current walk, by tree index
    std::vector<Level> stack_;
    ReaderBudget budget_;
};

} // namespace

namespace {

// The characters written as a "\" and their three-digit code: control characters but code 0,
// the quote and code 255.
bool needsEscape(Byte c) { return (c >= 1 && c <= 31) || c == '"' || c == 255; }

} // namespace

std::string escapeSpecText(std::string_view text)
{
    // The common text: nothing to escape and short enough to stand whole.
    if (text.size() <= kMaxText &&
        std::none_of(text.begin(), text.end(), [](char c) { return needsEscape(static_cast<Byte>(c)); }))
        return std::string(text);
    std::string out;
    out.reserve(std::min(text.size(), kMaxText));
    std::size_t plain = 0; // start of the run of characters written as they are
    for (std::size_t i = 0; i < text.size() && out.size() + (i - plain) < kMaxText; ++i) {
        const Byte c = static_cast<Byte>(text[i]);
        if (needsEscape(c)) {
            out.append(text.substr(plain, i - plain));
            const char escape[] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                                   static_cast<char>('0' + c % 10)};
            out.append(escape, sizeof escape);
            plain = i + 1;
        }
    }
    // The rest of the run, as far as the cut: what lies beyond it is cut anyway.
    if (out.size() < kMaxText)
        out.append(text.substr(plain, std::min(text.size() - plain, kMaxText - out.size())));
    if (out.size() > kMaxText)
        out.resize(kMaxText);
    return out;
}

std::string markHotKey(std::string_view name, std::uint8_t position, std::uint8_t hotKey)
{
    std::string out(name);
    if (out.empty())
        return out;
    const bool within = position >= 1 && position <= out.size();
    if (within && common::InsUpper(static_cast<Byte>(out[position - 1u])) == hotKey) {
        if (position > 1)
            out.insert(position - 1u, "~");
        return out;
    }
    // A position of 0 stands in front of the name, like position 1.
    const std::size_t at = position == 0 ? 0 : std::min<std::size_t>(position - 1u, out.size());
    out.insert(at, std::string("~~") + static_cast<char>(hotKey));
    return out;
}

std::string pickLines(const PickEntry& pick, std::string_view name, std::string_view description,
                      std::string_view sentence, std::size_t depth)
{
    const std::string written = escapeSpecText(markHotKey(name, pick.hotKeyPos, pick.hotKeyChar));
    return writtenPickLines(pick, written, pick.hasDescription ? escapeSpecText(description) : std::string(),
                            sentence, depth);
}

WriteOutcome writeMenuSpec(SeedMenu& seed, SpecOutput& out)
{
    return TreeWalk(seed, out).run();
}

} // namespace karsel::menutool
