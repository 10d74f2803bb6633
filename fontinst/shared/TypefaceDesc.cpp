// Readers of the typeface description files.
#include "fontinst/shared/TypefaceDesc.h"

#include <algorithm>
#include <optional>

#include "fontinst/shared/DosText.h"

namespace karsel::fontinst {
namespace {

// Pulls typeface settings out of KEY=value text in two ways. The line-based readers take pieces of
// at most 159 characters from a DosTextReader and test how each piece begins, so a later match
// replaces an earlier one. The outline reader searches the whole upper-cased text, so the first
// occurrence counts wherever it stands. A key that is not found shows in complete, in missingKey
// or as an empty result.
constexpr std::size_t kScalableLineMax = 159;
constexpr std::size_t kOutlineValueMax = 79;

// Returns a copy, so the word outlives the line it came from. "  Ve  x" gives "Ve"; text that is
// empty or all blanks gives an empty string.
std::string firstWord(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !isBlank(text[end])) ++end;
    return std::string(text.substr(i, end - i));
}

}  // namespace

ScalableTypeface readScalableTypeface(std::span<const Byte> data)
{
    ScalableTypeface t;
    // Zero is a valid value, so finding a number key needs its own flag: "ITALIC=" reads as 0 yet
    // counts as found. The words need none, as an empty one already means incomplete.
    bool haveItalic = false, haveWeight = false, haveSerif = false;
    DosTextReader text(data);
    while (auto line = text.next(kScalableLineMax)) {
        const std::string_view l = *line;
        // Call this only after the key has matched the start of l; substr throws when the key is
        // longer than the line.
        auto value = [&](std::string_view key) { return l.substr(key.size()); };
        auto number = [&](std::string_view key, long& out, bool& have) {
            out = leadingNumber(value(key)).value;
            have = true;
        };
        if (startsWithIgnoreCase(l, "FONTNAME=")) t.fontName = firstWord(value("FONTNAME="));
        else if (startsWithIgnoreCase(l, "SHORTFACE=")) t.shortFace = firstWord(value("SHORTFACE="));
        else if (startsWithIgnoreCase(l, "FONTFORM=")) t.fontForm = firstWord(value("FONTFORM="));
        else if (startsWithIgnoreCase(l, "ITALIC=")) number("ITALIC=", t.italic, haveItalic);
        else if (startsWithIgnoreCase(l, "MSWEIGHT=")) number("MSWEIGHT=", t.weight, haveWeight);
        else if (startsWithIgnoreCase(l, "SERIF=")) number("SERIF=", t.serif, haveSerif);
    }
    t.complete = haveItalic && haveWeight && haveSerif && !t.fontName.empty() && !t.shortFace.empty() &&
                 !t.fontForm.empty();
    return t;
}

OutlineTypeface readOutlineTypeface(std::span<const Byte> data)
{
    OutlineTypeface t;
    const std::string text = upperCase(dosTextContent(data));
    // Each search starts at the top, so the order of keys in the file does not matter. Only the
    // first miss is recorded, which makes the order of the calls below decide missingKey.
    auto find = [&](std::string_view key) -> std::optional<std::string_view> {
        const std::size_t at = text.find(key);
        if (at == std::string::npos) {
            if (t.missingKey.empty()) t.missingKey = std::string(key);
            return std::nullopt;
        }
        return std::string_view(text).substr(at + key.size());
    };
    auto restOfLine = [](std::string_view v) {
        // Without a stop character find_first_of gives npos, which min turns into the full length.
        // A CR does not end the value here.
        const std::size_t end = std::min(v.find_first_of("\n\x1A"), v.size());
        return std::string(v.substr(0, std::min(end, kOutlineValueMax)));
    };
    if (auto v = find("FONTNAME=")) t.fontName = restOfLine(*v);
    if (auto v = find("FONT=")) t.font = restOfLine(*v);
    if (auto v = find("ITALIC=")) t.italic = leadingNumber(*v).value;
    if (auto v = find("MSWEIGHT=")) t.weight = leadingNumber(*v).value;
    if (auto v = find("SERIF=")) t.serif = leadingNumber(*v).value;
    return t;
}

std::string descriptionValue(std::span<const Byte> data, std::string_view key, std::size_t width)
{
    std::string found;
    DosTextReader text(data);
    while (auto line = text.next(kScalableLineMax)) {
        if (!startsWithIgnoreCase(*line, key)) continue;
        std::string_view rest = std::string_view(*line).substr(key.size());
        rest = trimBlanks(rest);
        // Rejects longer keys: for "image", the line "imagex=1" leaves "x=1". Trimming first lets
        // "menulabel = ..." through.
        if (rest.empty() || rest.front() != '=') continue;
        // Blanks go before the cut, so width counts from the first visible character. The loop
        // runs on, so the last matching line wins, even with an empty value.
        found = std::string(trimBlanks(rest.substr(1)).substr(0, width));
    }
    return found;
}

}  // namespace karsel::fontinst
