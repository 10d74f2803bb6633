// Reader and writer of the "$CST" character-set files.
#include "fontinst/shared/CharSetFile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "fontinst/shared/DosText.h"

namespace karsel::fontinst {
namespace {

// Turns the text of a character-set file into a table of identifiers by code, and writes such a
// table back as text. Reading has two phases: key lines name the set until opensMapping accepts a
// key, and from that line on only mapping lines count. The pairs gather in a sorted map, whose
// first and last codes fix the table's range. Lines that do not parse are passed over, so only a
// wrong signature or an empty map gives an error status.
constexpr std::size_t kKeyLineMax = 127;  // a key line is read into a 128-byte buffer ...
constexpr std::size_t kKeyLineCut = 120;  // ... and cut to 120 characters
constexpr std::size_t kMapLineMax = 63;

struct KeyLine {
    std::string key;  // upper case
    std::string value;
};

KeyLine splitKeyLine(std::string_view line)
{
    if (line.size() > kKeyLineCut) line = line.substr(0, kKeyLineCut);
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t k = i;
    while (k < line.size() && line[k] != '=' && !isBlank(line[k])) ++k;
    KeyLine kl{upperCase(line.substr(i, k - i)), {}};
    // Searched from the start of the key, not its end, so "A B = x" gives key A and value x. Only
    // the run of `=` and blanks after it is skipped; a later `=` stays in the value.
    const std::size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) return kl;  // no `=`: an empty value
    std::size_t v = eq + 1;
    while (v < line.size() && (line[v] == '=' || isBlank(line[v]))) ++v;
    kl.value = std::string(line.substr(v));
    return kl;
}

// The mapping section starts at a key that reads as a positive number or begins with 0.
bool opensMapping(const std::string& key)
{
    // Code 0 is not positive and needs this test of its own. It also lets "0x" open the section,
    // though that line maps nothing.
    if (!key.empty() && key[0] == '0') return true;
    const LeadingNumber n = leadingNumber(key);
    return n.found && n.value > 0;
}

void takeId(std::array<char, 2>& id, const std::string& value)
{
    // Cleared first, so a short or empty value leaves NULs and not the default X.
    id = {'\0', '\0'};
    for (std::size_t i = 0; i < 2 && i < value.size(); ++i) id[i] = value[i];
}

// One number of a "%hd" conversion: white space, a sign and at least one digit.
std::optional<long> scanShort(std::string_view text, std::size_t& pos)
{
    const LeadingNumber n = leadingNumber(text.substr(pos));
    if (!n.found) return std::nullopt;
    pos += n.length;
    return n.value;
}

struct Mapping {
    std::uint16_t code;
    std::int16_t id;
};

std::optional<Mapping> parseMapping(std::string_view line)
{
    std::size_t pos = 0;
    const auto code = scanShort(line, pos);
    // The separator must touch the code: "40 : 7" is refused, while "41:  -3" passes because
    // blanks before a number are skipped.
    if (!code || pos >= line.size() || (line[pos] != ':' && line[pos] != '=')) return std::nullopt;
    ++pos;
    const auto id = scanShort(line, pos);
    // Checked before the casts, which would turn 70000 into 4464.
    if (!id || *code < 0 || *code > 32767 || *id < -32768 || *id > 32767) return std::nullopt;
    return Mapping{static_cast<std::uint16_t>(*code), static_cast<std::int16_t>(*id)};
}

}  // namespace

std::int16_t CharSet::idOf(unsigned code) const
{
    if (code < firstCode || code - firstCode >= ids.size()) return kNoCharacter;
    return ids[code - firstCode];
}

CharSetResult readCharSetFile(std::span<const Byte> data)
{
    CharSetResult r;
    constexpr std::string_view kMagic = "$CST";
    if (data.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), data.begin())) {
        r.status = CharSetStatus::notCharSetFile;
        return r;
    }
    DosTextReader text(data);
    (void)text.next(kKeyLineMax);  // the rest of the first line is not used
    std::map<std::uint16_t, std::int16_t> mapped;
    bool inMapping = false;
    while (auto line = text.next(inMapping ? kMapLineMax : kKeyLineMax)) {
        if (!inMapping) {
            const KeyLine kl = splitKeyLine(*line);
            if (kl.key == "SKFVNDID") takeId(r.set.vendorId, kl.value);
            else if (kl.key == "SKFCSDID") takeId(r.set.charSetId, kl.value);
            else if (kl.key == "CSD_LABEL") r.set.label = kl.value.substr(0, CharSet::kLabelMax);
            inMapping = opensMapping(kl.key);
            // The line that opens the section is not skipped: it falls through and is parsed as
            // the first mapping.
            if (!inMapping) continue;
        }
        if (const auto m = parseMapping(*line)) mapped[m->code] = m->id;
    }
    if (mapped.empty()) {
        r.status = CharSetStatus::noMapping;
        return r;
    }
    r.set.firstCode = mapped.begin()->first;
    // Codes 32 and 65 give 65 - 32 + 1 = 34 entries. The map must not be empty here, hence the
    // return above.
    r.set.ids.assign(mapped.rbegin()->first - r.set.firstCode + 1u, CharSet::kNoCharacter);
    for (const auto& [code, id] : mapped) r.set.ids[code - r.set.firstCode] = id;
    return r;
}

Bytes writeCharSetFile(const CharSet& set)
{
    ByteWriter w;
    auto line = [&](const std::string& s) {
        w.text(s);
        w.text("\r\n");
    };
    auto id = [](const std::array<char, 2>& a) { return std::string(a.data(), a[1] ? 2 : (a[0] ? 1 : 0)); };
    line("$CST character set");
    line("SKFVNDID=" + id(set.vendorId));
    line("SKFCSDID=" + id(set.charSetId));
    line("CSD_LABEL=" + set.label.substr(0, CharSet::kLabelMax));
    // Mapping lines come last, since the reader takes no key lines after the first of them.
    for (std::size_t i = 0; i < set.ids.size(); ++i)
        if (set.ids[i] != CharSet::kNoCharacter)
            line(std::to_string(set.firstCode + i) + ":" + std::to_string(set.ids[i]));
    return w.take();
}

}  // namespace karsel::fontinst
