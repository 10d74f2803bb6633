// Reading of DOS text files as the installers' line reads see them: CR LF counts as one line
// end, a Ctrl-Z byte ends the text, and a line longer than the reader's buffer comes in pieces.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace karsel::fontinst {

inline constexpr Byte kCtrlZ = 0x1A;

// Pulls lines from a DOS text held in memory. Each call takes at most maxChars characters of
// one line; a longer line leaves its rest for the next call, as a fixed line buffer does. The
// returned text never holds the line end.
class DosTextReader {
public:
    explicit DosTextReader(std::span<const Byte> data);

    // The next piece of a line, or nothing at the end of the text.
    [[nodiscard]] std::optional<std::string> next(std::size_t maxChars);
    [[nodiscard]] bool atEnd() const { return pos_ >= end_; }

private:
    std::span<const Byte> data_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// The text as a text-mode read delivers it: up to the first Ctrl-Z, CR LF turned into LF.
[[nodiscard]] std::string dosTextContent(std::span<const Byte> data);

// Decimal value at the start of text as atoi reads it (white space, a sign, digits), cut to
// the int range; found is false when no digit follows.
struct LeadingNumber {
    long value = 0;
    bool found = false;
    std::size_t length = 0;  // characters taken, white space and sign included
};
[[nodiscard]] LeadingNumber leadingNumber(std::string_view text);

[[nodiscard]] bool isBlank(char c);
[[nodiscard]] std::string upperCase(std::string_view text);
[[nodiscard]] bool equalsIgnoreCase(std::string_view a, std::string_view b);
[[nodiscard]] bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
[[nodiscard]] std::string_view trimBlanks(std::string_view text);

// True when name can be used as a plain file name inside a folder: a DOS 8.3 name (a stem of
// 1 to 8 characters, at most one dot and an extension of up to 3) made only of characters that
// a DOS file name may hold, so no drive, no `\` or `/` and no "..".
[[nodiscard]] bool isPlainFileName(std::string_view name);

}  // namespace karsel::fontinst
