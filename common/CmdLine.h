// The command tail and its words: a copy of the tail as the program received it (a length
// byte, the text, a final 0, 128 bytes in all), words by position, and the switch finder
// that looks in the KARGS environment variable first and then on the command line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/String.h"

namespace karsel::common {

// Kinds of FindSwitch: the first and second positional word, then the switches /I /E /D /O
// /V /A.
enum class SwitchKind : std::uint8_t { first = 0, second = 1, i = 2, e = 3, d = 4, o = 5, v = 6, a = 7 };

class CommandTail {
public:
    static constexpr std::size_t kCopySize = 128;

    // Refreshes the copy from the program's command tail.
    void Capture();
    // Refreshes the copy from a given tail (cut to 126 characters).
    void CaptureText(std::string_view tail);
    [[nodiscard]] std::string_view text() const;

    // The n-th (1-based) blank-separated word, cut to target's capacity; empty when there are
    // fewer words.
    void Argument(std::size_t n, String& target) const;
    // Looks for a word of that kind in KARGS and then in the tail; true with the word
    // (upper-cased) in target.
    [[nodiscard]] bool FindSwitch(SwitchKind kind, String& target) const;
    // The same with the value of KARGS given.
    [[nodiscard]] bool FindSwitchWith(const String& kargs, SwitchKind kind, String& target) const;

private:
    std::array<std::uint8_t, kCopySize> copy_{};  // blank until captured
};

// The command-line module's own copy.
[[nodiscard]] CommandTail& CmdLine();

inline constexpr std::size_t kMaxTail = 126;

// The n-th (1-based) blank-separated word of a tail; empty when there are fewer words.
[[nodiscard]] std::string_view TailWord(std::string_view tail, std::size_t n);

// A word of the command line that a program cannot take as typed: a cut would make it name
// another file.
struct RefusedWord {
    std::size_t position = 0;  // 1-based; 0 when the tail is too long only in words the program ignores
    std::string word;          // the word whole, as typed
    std::string_view reason;   // the line that says which limit was passed
};

// Among the first `wordsUsed` words of `fullTail` (every argument, joined by blanks, not cut),
// the first not whole within the 126 characters of a command tail or longer than
// `fieldCapacity`; with every such word whole, a tail over 126 characters all the same (position 0).
// Nothing when the command line can be taken as it is.
[[nodiscard]] std::optional<RefusedWord> RefusedArgument(std::string_view fullTail, std::size_t wordsUsed,
                                                         std::size_t fieldCapacity);

// Whether a word matches a kind, given the positional counter (advanced for positional words).
// The word "-87" is passed over without being counted. Exposed for tests.
[[nodiscard]] bool SwitchMatches(String& word, SwitchKind kind, int& positional);

}  // namespace karsel::common
