// The installers' list files: reading the lines, the append, font numbers and records.
#include "fontinst/shared/InstallerList.h"

#include <algorithm>
#include <climits>

#include "fontinst/shared/DosText.h"

namespace karsel::fontinst {
namespace {

// Walks one list line field by field; any field out of form fails the whole line.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : line_(line) {}

    bool text(std::string& out)  // one or more characters up to the next "|"
    {
        const std::size_t bar = std::min(line_.find('|', pos_), line_.size());
        if (bar == pos_) return false;
        out = std::string(line_.substr(pos_, bar - pos_));
        pos_ = bar;
        return true;
    }
    bool letter(char& out)
    {
        if (pos_ >= line_.size()) return false;
        out = line_[pos_++];
        return true;
    }
    bool bar()
    {
        if (pos_ >= line_.size() || line_[pos_] != '|') return false;
        ++pos_;
        return true;
    }
    bool number(int& out)
    {
        const LeadingNumber n = leadingNumber(line_.substr(pos_));
        if (!n.found) return false;
        out = static_cast<int>(n.value);
        pos_ += n.length;
        return true;
    }
    bool word(std::string& out)
    {
        while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
        std::size_t end = pos_;
        while (end < line_.size() && !isBlank(line_[end])) ++end;
        if (end == pos_) return false;
        out = std::string(line_.substr(pos_, end - pos_));
        pos_ = end;
        return true;
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

std::optional<ListLine> parseListLine(std::string_view text)
{
    if (text.size() < 2) return std::nullopt;
    ListLine l;
    LineScanner s(text);
    const bool ok = s.text(l.sourceFont) && s.bar() && s.letter(l.slant) && s.bar() && s.letter(l.weight) &&
                    s.bar() && s.letter(l.serif) && s.bar() && s.text(l.fontName) && s.bar() &&
                    s.text(l.menuName) && s.bar() && s.number(l.number) && s.bar() && s.word(l.stem);
    if (!ok) return std::nullopt;
    return l;
}

bool fitsInLine(std::string_view field)
{
    return field.find_first_of(std::string_view("|\r\n\x1A\0", 5)) == std::string_view::npos;
}

}  // namespace

std::vector<ListLine> readListFile(std::span<const Byte> data)
{
    std::vector<ListLine> lines;
    const std::string text = dosTextContent(data);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = std::min(text.find('\n', pos), text.size());
        if (auto l = parseListLine(std::string_view(text).substr(pos, nl - pos))) lines.push_back(std::move(*l));
        pos = nl + 1;
    }
    return lines;
}

std::optional<ListLine> findListLine(std::span<const ListLine> lines, std::string_view sourceFont)
{
    for (const ListLine& l : lines)
        if (l.sourceFont == sourceFont) return l;
    return std::nullopt;
}

std::optional<std::string> formatListLine(const ListLine& l)
{
    const std::string letters{l.slant, l.weight, l.serif};
    const bool ok = !l.sourceFont.empty() && !l.fontName.empty() && !l.menuName.empty() && !l.stem.empty() &&
                    fitsInLine(l.sourceFont) && fitsInLine(letters) && fitsInLine(l.fontName) &&
                    fitsInLine(l.menuName) && fitsInLine(l.stem) &&
                    l.stem.find_first_of(" \t") == std::string::npos;
    if (!ok) return std::nullopt;
    return l.sourceFont + '|' + l.slant + '|' + l.weight + '|' + l.serif + '|' + l.fontName + '|' + l.menuName +
           '|' + std::to_string(l.number) + '|' + l.stem;
}

Bytes appendListText(std::span<const Byte> file, std::string_view line, ListTrailer trailer)
{
    Bytes out(file.begin(), file.end());
    const bool installerTrailer = !out.empty() && (out.back() == ' ' || out.back() == kCtrlZ) &&
                                  (out.size() == 1 || out[out.size() - 2] == '\n');
    if (installerTrailer) out.pop_back();
    else if (!out.empty() && out.back() != '\n') out.insert(out.end(), {'\r', '\n'});
    out.insert(out.end(), line.begin(), line.end());
    out.insert(out.end(), {'\r', '\n', static_cast<Byte>(trailer)});
    return out;
}

std::optional<int> highestFontNumber(std::span<const ListLine> lines)
{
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
    return (!m || *m < 700) ? 700 : tenAbove(*m);
}

OutlineNumbers::OutlineNumbers(std::span<const ListLine> lines)
    : highest_(std::max(highestFontNumber(lines).value_or(700), 700))
{
}

int OutlineNumbers::next()
{
    highest_ = tenAbove(highest_);
    return highest_;
}

char slantLetter(long italic) { return italic != 0 ? 'I' : 'R'; }
char weightLetter(long weight) { return weight > 400 ? 'B' : weight == 400 ? 'M' : 'L'; }
char serifLetter(long serif) { return serif != 0 ? 'N' : 'S'; }

std::uint16_t listLineFlags(const ListLine& l)
{
    std::uint16_t f = 0;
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
    r.setName(l.menuName, 16);
    std::copy_n(l.stem.begin(), std::min<std::size_t>(l.stem.size(), 8), r.fileName.begin());
    return r;
}

CatalogueRecord outlineRecord(const ListLine& l, std::string_view subsetStem)
{
    CatalogueRecord r = recordOf(l, kOutlineKind);
    std::string_view name = l.menuName;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    r.setName(name, 17);
    r.fileName.fill(' ');
    const std::string upper = upperCase(subsetStem.substr(0, 8));
    std::copy(upper.begin(), upper.end(), r.fileName.begin());
    const auto firstBlank = std::find(r.fileName.begin(), r.fileName.end(), Byte{' '});
    if (firstBlank != r.fileName.end()) *firstBlank = 0;
    return r;
}

}  // namespace karsel::fontinst
