// Command tail words and the KARGS= switch finder.
#include "common/CmdLine.h"

#include <algorithm>

#include "common/Host.h"
#include "common/ShellVars.h"
#include "common/Tokens.h"

namespace karsel::common {

namespace {
constexpr std::size_t kMaxTail = 126;
}  // namespace

void CommandTail::Capture() { CaptureText(host::commandTail()); }

void CommandTail::CaptureText(std::string_view tail)
{
    copy_.fill(0);
    const std::size_t n = std::min(tail.size(), kMaxTail);
    copy_[0] = static_cast<std::uint8_t>(n);
    std::copy_n(tail.begin(), n, copy_.begin() + 1);
    copy_[kCopySize - 1] = 0;
}

std::string_view CommandTail::text() const { return {reinterpret_cast<const char*>(copy_.data() + 1), copy_[0]}; }

void CommandTail::Argument(std::size_t n, String& target) const
{
    const std::string_view t = text();
    std::size_t at = 0;
    for (std::size_t word = 1;; ++word) {
        while (at < t.size() && t[at] == ' ') ++at;
        if (at >= t.size()) break;
        const std::size_t end = std::min(t.find(' ', at), t.size());
        if (word == n) {
            target.assign(t.substr(at, end - at));
            return;
        }
        at = end;
    }
    target.clear();
}

bool SwitchMatches(String& word, SwitchKind kind, int& positional)
{
    if (word == "-87") return false;
    UpperAscii(word);
    if (word.at(1) != '/') {
        ++positional;
        return (kind == SwitchKind::first && positional == 1) || (kind == SwitchKind::second && positional == 2);
    }
    if (word.length() < 2) return false;
    static constexpr std::string_view kLetters = "IEDOVA";
    const std::size_t letter = kLetters.find(static_cast<char>(word.at(2)));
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
        for (std::size_t n = 0; Field(kargs, ' ', n, word) && !word.empty(); ++n) {
            if (SwitchMatches(word, kind, positional)) {
                target.assign(word.view());
                return true;
            }
        }
    }
    positional = 0;
    for (std::size_t n = 1;; ++n) {
        Argument(n, word);
        if (word.empty()) return false;
        if (SwitchMatches(word, kind, positional)) {
            target.assign(word.view());
            return true;
        }
    }
}

CommandTail& CmdLine()
{
    static CommandTail tail;
    return tail;
}

}  // namespace karsel::common
