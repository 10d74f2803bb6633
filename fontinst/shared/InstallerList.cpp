// The installers' list files: reading the lines, the append, font numbers and records.
#include "fontinst/shared/InstallerList.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "fontinst/shared/DosText.h"

namespace karsel::fontinst {
namespace {

// Reads list files into ListLine values, appends lines to them, and derives font numbers, flags
// and catalogue records from the lines. Reading goes from DOS text to lines to fields and drops
// lines that do not parse. Formatting refuses a line whose text would not split into the same
// fields again. New numbers build on the highest one in the list, and both record builders share
// one base step but store the names differently.
constexpr std::size_t kListFields = 8;

// The fields of a line split at "|", as they stand.
std::vector<std::string_view> listFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t bar = line.find('|');
        // Without a bar, substr takes the whole rest. Empty fields are kept, so "a||b" gives
        // three.
        fields.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos) return fields;
        line.remove_prefix(bar + 1);
    }
}

// A field of one letter: its first character, 0 when the field is empty.
char letterOf(std::string_view field) { return field.empty() ? '\0' : field.front(); }

std::optional<ListLine> parseListLine(std::string_view text)
{
    if (text.size() < 2) return std::nullopt;
    const auto f = listFields(text);
    // Fields after the eighth are ignored, so extra bars do not refuse a line.
    if (f.size() < kListFields) return std::nullopt;
    ListLine l;
    l.sourceFont = std::string(f[0]);
    l.slant = letterOf(f[1]);
    l.weight = letterOf(f[2]);
    l.serif = letterOf(f[3]);
    l.fontName = std::string(f[4]);
    l.menuName = std::string(f[5]);
    l.number = static_cast<int>(leadingNumber(f[6]).value);  // no number counts as 0
    l.stem = std::string(f[7]);
    return l;
}

bool fitsInLine(std::string_view field)
{
    // These characters would split a field or end the line or text on the next read. The length 5
    // is given because the last one is a NUL, which would end a plain C string early.
    return field.find_first_of(std::string_view("|\r\n\x1A\0", 5)) == std::string_view::npos;
}

}  // namespace

std::vector<ListLine> readListFile(std::span<const Byte> data)
{
    std::vector<ListLine> lines;
    const std::string text = dosTextContent(data);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without LF ends at text.size(); pos then becomes one more than that, which
        // ends the loop.
        const std::size_t nl = std::min(text.find('\n', pos), text.size());
        if (auto l = parseListLine(std::string_view(text).substr(pos, nl - pos))) lines.push_back(std::move(*l));
        pos = nl + 1;
    }
    return lines;
}

std::optional<ListLine> findListLine(std::span<const ListLine> lines, std::string_view sourceFont)
{
    // The comparison is exact, case included, and the first match wins.
    for (const ListLine& l : lines)
        if (l.sourceFont == sourceFont) return l;
    return std::nullopt;
}

std::optional<std::string> formatListLine(const ListLine& l)
{
    // A letter read from an empty field is NUL, which fitsInLine refuses, so such a line is not
    // formatted.
    const std::string letters{l.slant, l.weight, l.serif};
    const bool ok = !l.sourceFont.empty() && !l.menuName.empty() && !l.stem.empty() &&
                    fitsInLine(l.sourceFont) && fitsInLine(letters) && fitsInLine(l.fontName) &&
                    fitsInLine(l.menuName) && fitsInLine(l.stem) &&
                    l.stem.find_first_of(" \t") == std::string::npos;
    if (!ok) return std::nullopt;
    return l.sourceFont + '|' + l.slant + '|' + l.weight + '|' + l.serif + '|' + l.fontName + '|' + l.menuName +
           '|' + std::to_string(l.number) + '|' + l.stem;
}

void appendListLine(Bytes& out, std::string_view line, ListTrailer trailer)
{
    // The text ends at the first Ctrl-Z: the line goes there, so that readers see it. Without
    // one, a trailing space that an installer left after a line end is overwritten.
    const void* ctrlZ = out.empty() ? nullptr : std::memchr(out.data(), kCtrlZ, out.size());
    const bool cut = ctrlZ != nullptr;
    if (cut) out.resize(static_cast<std::size_t>(static_cast<const Byte*>(ctrlZ) - out.data()));
    // A space counts as a trailer only when it stands alone after a line end or is the whole file;
    // one that ends a line's text stays. After a cut at Ctrl-Z, no space is removed.
    const bool spaceTrailer =
        !cut && !out.empty() && out.back() == ' ' && (out.size() == 1 || out[out.size() - 2] == '\n');
    if (spaceTrailer) out.pop_back();
    // Closes an unfinished last line, or the new one would run on from it: "a" plus "b" gives "a"
    // CR LF "b" CR LF and the trailer.
    if (!out.empty() && out.back() != '\n') out.insert(out.end(), {'\r', '\n'});
    out.insert(out.end(), line.begin(), line.end());
    out.insert(out.end(), {'\r', '\n', static_cast<Byte>(trailer)});
}

Bytes appendListText(std::span<const Byte> file, std::string_view line, ListTrailer trailer)
{
    Bytes out(file.begin(), file.end());
    appendListLine(out, line, trailer);
    return out;
}

std::optional<int> highestFontNumber(std::span<const ListLine> lines)
{
    // max_element gives the end iterator for an empty list, which must not be dereferenced.
    if (lines.empty()) return std::nullopt;
    return std::max_element(lines.begin(), lines.end(), [](const ListLine& a, const ListLine& b) {
               return a.number < b.number;
           })->number;
}

namespace {
// The number ten above n; a hostile list may already hold the highest number there is.
int tenAbove(int n) { return n > INT_MAX - 10 ? INT_MAX : n + 10; }
}  // namespace

int nextScalableFontNumber(std::span<const ListLine> lines)
{
    const auto m = highestFontNumber(lines);
    // An empty list and one whose highest number is below 700 both give 700; a highest of 700
    // gives 710.
    return (!m || *m < 700) ? 700 : tenAbove(*m);
}

OutlineNumbers::OutlineNumbers(std::span<const ListLine> lines)
    : highest_(std::max(highestFontNumber(lines).value_or(700), 700))
{
}

int OutlineNumbers::next()
{
    // Raised before it is returned, so an empty list gives 710 first, unlike
    // nextScalableFontNumber. Calls then go up by ten until INT_MAX, which repeats.
    highest_ = tenAbove(highest_);
    return highest_;
}

char slantLetter(long italic) { return italic != 0 ? 'I' : 'R'; }
char weightLetter(long weight) { return weight > 400 ? 'B' : weight == 400 ? 'M' : 'L'; }
char serifLetter(long serif) { return serif != 0 ? 'N' : 'S'; }

std::uint16_t listLineFlags(const ListLine& l)
{
    std::uint16_t f = 0;
    // The letters are matched exactly in upper case, so a list line with "i" gets no italic flag.
    if (l.slant == 'I') f |= kFlagItalic;
    if (l.weight == 'B') f |= kFlagBold;
    if (l.serif == 'S') f |= kFlagSansSerif;
    if (l.number >= 600 && l.number <= 699) f |= kFlag600s;
    return f;
}

namespace {
CatalogueRecord recordOf(const ListLine& l, std::uint16_t kind)
{
    CatalogueRecord r;
    r.flags = listLineFlags(l);
    r.kind = kind;
    r.number = static_cast<std::int16_t>(l.number);
    return r;
}
}  // namespace

CatalogueRecord scalableRecord(const ListLine& l)
{
    CatalogueRecord r = recordOf(l, kScalableKind);
    // Cut to 16 characters, one less than the name field holds and than outlineRecord allows.
    r.setName(l.menuName, 16);
    // The stem keeps its case here, and the zeroed array leaves NULs after a short one.
    std::copy_n(l.stem.begin(), std::min<std::size_t>(l.stem.size(), 8), r.fileName.begin());
    return r;
}

CatalogueRecord outlineRecord(const ListLine& l, std::string_view subsetStem)
{
    CatalogueRecord r = recordOf(l, kOutlineKind);
    std::string_view name = l.menuName;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Trailing spaces went first, so they neither count in the length byte nor use up the 17
    // characters.
    r.setName(name, 17);
    // The order matters: blanks, then the stem, then a NUL over the first blank. "ab" gives "AB",
    // one NUL and five blanks; a stem of eight characters without a blank gets no NUL.
    r.fileName.fill(' ');
    const std::string upper = upperCase(subsetStem.substr(0, 8));
    std::copy(upper.begin(), upper.end(), r.fileName.begin());
    const auto firstBlank = std::find(r.fileName.begin(), r.fileName.end(), Byte{' '});
    if (firstBlank != r.fileName.end()) *firstBlank = 0;
    return r;
}

}  // namespace karsel::fontinst
