// The "$CSDTXT" character-set reader.
#include "fontinst/outline/CsdText.h"

#include "fontinst/shared/DosText.h"

#include <cstring>

namespace karsel::outline {
namespace {

// Turns a character-set text held in memory into a code character, a label and a list of
// identifiers. The signature is tested first, then the lines are taken in order: the first gives
// the code character, the second the label, and each later one at most one identifier. Only a
// wrong signature gives no result; identifiers that are out of range or over the limit are logged
// and passed over.
constexpr std::size_t kLineChars = 255;

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// "%ld : %ld" or "%ld" as a scan reads them: the identifier is the second number when the colon
// form matches, else the first; nothing when the line does not start with a number.
std::optional<long long> lineIdentifier(std::string_view line)
{
    // "12:345" gives 345, while "12:x" and "12 345" both give 12.
    auto first = fontinst::leadingNumber(line);
    if (!first.found)
        return std::nullopt;
    std::string_view rest = line.substr(first.length);
    while (!rest.empty() && blank(rest.front()))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != ':')
        return first.value;
    rest.remove_prefix(1);
    auto second = fontinst::leadingNumber(rest);
    if (!second.found)
        return first.value;
    return second.value;
}

} // namespace

std::optional<CharacterSet> readCharacterSet(std::span<const Byte> data, std::string_view name, ErrorLog& log)
{
    const std::vector<LogArg> nameArg = {std::string(name)};
    // The size is tested first because the comparison reads seven bytes.
    if (data.size() < 7 || std::memcmp(data.data(), "$CSDTXT", 7) != 0) {
        log.report(kWarning, 111, false, "File \"%s\" not a CSD file", nameArg);
        return std::nullopt;
    }
    fontinst::DosTextReader reader(data);
    CharacterSet set;
    std::string first = reader.next(kLineChars).value_or("");
    // Starts just past the signature. Without the cast, codes from 0x80 up could be negative and
    // be skipped like blanks.
    for (std::size_t i = 7; i < first.size(); ++i)
        if (static_cast<unsigned char>(first[i]) > ' ') {
            set.codeCharacter = first[i];
            break;
        }
    if (auto label = reader.next(kLineChars)) {
        std::string_view l = *label;
        // The label starts after the first space: "1 Roman" gives "Roman", and a line with no
        // space is taken whole.
        std::size_t space = l.find(' ');
        if (space != std::string_view::npos)
            l.remove_prefix(space + 1);
        // Cutting before trimming also removes blanks that the cut leaves at the end.
        l = l.substr(0, kMaxLabel);
        while (!l.empty() && blank(l.back()))
            l.remove_suffix(1);
        set.label = std::string(l);
    }
    bool overWarned = false;
    while (auto line = reader.next(kLineChars)) {
        auto id = lineIdentifier(*line);
        if (!id)
            continue;
        if (*id < 0 || *id > 65535) {
            log.report(kWarning, 113, false, "Invalid character ID %d in CSD File \"%s\"",
                       {*id, std::string(name)});
            continue;
        }
        // The range test comes first, so lines past the limit can still draw warning 113.
        if (set.ids.size() >= kMaxSetCharacters) {
            if (!overWarned)
                log.report(kWarning, 112, false, "CSD file \"%s\" exceeds max number of characters (%d)",
                           {std::string(name), static_cast<long long>(kMaxSetCharacters)});
            overWarned = true;
            continue;
        }
        set.ids.push_back(static_cast<std::uint16_t>(*id));
    }
    return set;
}

} // namespace karsel::outline
