// DOS text reading helpers shared by the installers' file readers.
#include "fontinst/shared/DosText.h"

#include <algorithm>
#include <climits>

namespace karsel::fontinst {

// Turns raw DOS text bytes into lines, whole text, numbers and comparable names. The line reader
// fixes its end at the first Ctrl-Z when it is built and moves forward with each piece it hands
// out, so one reader serves a single pass. The whole-text conversion follows the same Ctrl-Z and
// CR LF rules but has no length limit. The other helpers keep no state, and the file name check
// judges form alone, without touching a disk.
DosTextReader::DosTextReader(std::span<const Byte> data) : data_(data)
{
    // Without a Ctrl-Z, find gives data.end() and the whole span is text.
    const auto z = std::find(data.begin(), data.end(), kCtrlZ);
    end_ = static_cast<std::size_t>(z - data.begin());
}

std::optional<std::string> DosTextReader::next(std::size_t maxChars)
{
    if (pos_ >= end_) return std::nullopt;
    std::string line;
    while (pos_ < end_) {
        const Byte b = data_[pos_];
        if (b == '\n') {
            ++pos_;
            return line;
        }
        // CR LF is one line end in text mode; a lone CR is an ordinary character.
        if (b == '\r' && pos_ + 1 < end_ && data_[pos_ + 1] == '\n') {
            pos_ += 2;
            return line;
        }
        // Tested after the line ends, so a line of exactly maxChars characters still has its CR LF
        // taken in the same call: with 3, "abc" CR LF gives "abc" once, with no empty piece after
        // it, while "abcd" gives "abc" and then "d". maxChars must be above 0, or pos_ stays put
        // on a character.
        if (line.size() >= maxChars) return line;
        line.push_back(static_cast<char>(b));
        ++pos_;
    }
    return line;
}

std::string dosTextContent(std::span<const Byte> data)
{
    std::string text;
    text.reserve(data.size());
    for (std::size_t i = 0; i < data.size() && data[i] != kCtrlZ; ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
        text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

LeadingNumber leadingNumber(std::string_view text)
{
    LeadingNumber n;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        n.found = true;
        if (v < INT_MAX) v = std::min<long>(v * 10 + (text[i] - '0'), static_cast<long>(INT_MAX) + 1);
        ++i;
    }
    // Without a digit, value and length stay 0 even if blanks or a sign were passed.
    if (!n.found) return n;
    n.value = negative ? -v : std::min<long>(v, INT_MAX);
    n.length = i;
    return n;
}

std::string upperCase(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 12 || name == "." || name.find("..") != std::string_view::npos)
        return false;
    const std::size_t dot = name.find('.');
    // The index of the dot is also the stem length. "ABCDEFGH.TXT" has its dot at 8 and 12 - 8 - 1
    // = 3 characters after it, so it just passes.
    if (dot != std::string_view::npos && (dot == 0 || dot > 8 || name.size() - dot - 1 > 3 ||
                                          name.find('.', dot + 1) != std::string_view::npos))
        return false;
    if (dot == std::string_view::npos && name.size() > 8) return false;
    constexpr std::string_view kExtra = "!#$%&'()-@^_`{}~.";
    return std::all_of(name.begin(), name.end(), [&](char c) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative and fail the
        // test.
        const auto u = static_cast<unsigned char>(c);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || u >= 0x80 ||
               kExtra.find(c) != std::string_view::npos;
    });
}

}  // namespace karsel::fontinst
