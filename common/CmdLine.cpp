// Command tail words and the KARGS= switch finder.
#include "common/CmdLine.h"

#include <algorithm>

#include "common/Host.h"
#include "common/ShellVars.h"
#include "common/Tokens.h"

namespace karsel::common {

namespace {
constexpr std::string_view kTailTooLong = "Command line too long: at most 126 characters";
constexpr std::string_view kNameTooLong = "Name too long: at most 64 characters";

// Where word n (1-based) starts and ends in the tail; both at the tail's end when it has fewer.
std::pair<std::size_t, std::size_t> wordBounds(std::string_view t, std::size_t n)
{
    std::size_t at = 0;
    // Counting starts at 1, so n = 0 matches no word and yields the empty range at the end.
    for (std::size_t word = 1;; ++word) {
        while (at < t.size() && t[at] == ' ') ++at;
        if (at >= t.size()) break;
        // The last word has no blank after it; min turns npos into the tail's length.
        const std::size_t end = std::min(t.find(' ', at), t.size());
        if (word == n) return {at, end};
        at = end;
    }
    return {t.size(), t.size()};
}
}  // namespace

std::string_view TailWord(std::string_view tail, std::size_t n)
{
    const auto [at, end] = wordBounds(tail, n);
    return tail.substr(at, end - at);
}

std::optional<RefusedWord> RefusedArgument(std::string_view fullTail, std::size_t wordsUsed, std::size_t fieldCapacity)
{
    for (std::size_t n = 1; n <= wordsUsed; ++n) {
        const auto [at, end] = wordBounds(fullTail, n);
        if (at == end) break;
        const std::string word(fullTail.substr(at, end - at));
        // end is one past the word, so a word ending at exactly 126 passes. This test precedes the
        // name limit, so a word that breaks both is reported as a tail too long.
        if (end > kMaxTail) return RefusedWord{n, word, kTailTooLong};
        if (word.size() > fieldCapacity) return RefusedWord{n, word, kNameTooLong};
    }
    // Every used word is whole here, so the excess lies in ignored words or blanks.
    if (fullTail.size() > kMaxTail) return RefusedWord{0, {}, kTailTooLong};
    return std::nullopt;
}

void CommandTail::Capture() { CaptureText(host::commandTail()); }

void CommandTail::CaptureText(std::string_view tail)
{
    copy_.fill(0);
    const std::size_t n = std::min(tail.size(), kMaxTail);
    // The length is at most 126, so it fits its byte and the text fills positions 1 to 126,
    // leaving 127 for the final 0.
    copy_[0] = static_cast<std::uint8_t>(n);
    std::copy_n(tail.begin(), n, copy_.begin() + 1);
    copy_[kCopySize - 1] = 0;
}

std::string_view CommandTail::text() const { return {reinterpret_cast<const char*>(copy_.data() + 1), copy_[0]}; }

void CommandTail::Argument(std::size_t n, String& target) const { target.assign(TailWord(text(), n)); }

// The word is upper-cased in place, which is how the callers get their upper-case result. The
// counter advances even when a positional word does not match, so words must be passed in order
// with the same counter.
bool SwitchMatches(String& word, SwitchKind kind, int& positional)
{
    if (word == "-87") return false;
    UpperAscii(word);
    if (word.at(1) != '/') {
        ++positional;
        return (kind == SwitchKind::first && positional == 1) || (kind == SwitchKind::second && positional == 2);
    }
    // A lone "/" is neither a switch nor counted as positional.
    if (word.length() < 2) return false;
    static constexpr std::string_view kLetters = "IEDOVA";
    const std::size_t letter = kLetters.find(static_cast<char>(word.at(2)));
    // kLetters must keep the order of SwitchKind: 'E' is at index 1, and 1 + 2 is SwitchKind::e.
    // Without the npos test, an unknown letter would wrap round to 1 and match SwitchKind::second.
    // Letters after the first are ignored.
    return letter != std::string_view::npos && static_cast<std::size_t>(kind) == letter + 2;
}

bool CommandTail::FindSwitch(SwitchKind kind, String& target) const
{
    String kargs;
    EnvironmentValue("KARGS=", kargs);
    return FindSwitchWith(kargs, kind, target);
}

bool CommandTail::FindSwitchWith(const String& kargs, SwitchKind kind, String& target) const
{
    String word;
    int positional = 0;
    // /O and /V are looked for on the command line only.
    if (kind != SwitchKind::o && kind != SwitchKind::v) {
        // Fields count from 0, and two blanks in a row give an empty field, which ends this pass
        // early.
        for (std::size_t n = 0; Field(kargs, ' ', n, word) && !word.empty(); ++n) {
            if (SwitchMatches(word, kind, positional)) {
                target.assign(word.view());
                return true;
            }
        }
    }
    // Positional words are counted afresh, so one in KARGS does not shift those of the tail.
    positional = 0;
    for (std::size_t n = 1;; ++n) {
        Argument(n, word);
        // Runs of blanks are skipped in the tail, so an empty word means that the words have run
        // out.
        if (word.empty()) return false;
        if (SwitchMatches(word, kind, positional)) {
            target.assign(word.view());
            return true;
        }
    }
}

CommandTail& CmdLine()
{
    // One object is shared by all callers, and its text is empty until a capture fills it.
    static CommandTail tail;
    return tail;
}

}  // namespace karsel::common
