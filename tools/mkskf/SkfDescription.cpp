// The description language of mkskf: one statement per line, `#` starts a comment. The font is
// parsed into a small model first, because every scrambled field depends on the key, which
// depends on header bytes that any line may set.
#include "tools/mkskf/SkfDescription.h"

#include "fontinst/scalable/SkfFont.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

namespace karsel::mkskf {

using namespace karsel::scalable;

namespace {

// Compiles a text description of a font into the bytes of a scalable font file in two stages.
// buildFont cuts the text into lines and hands each to Parser, which only fills a shared FontDesc.
// Once the last line is read, Emitter writes the header, directory, constraints, tracks, pairs and
// characters in that order, reserving space for the directory and patching offsets in when
// positions are known. Methods that can fail return an error text, and an empty string means
// success.
struct ConstraintDesc {
    Byte flags = 0x08;
    Byte byte1 = 0;
    std::uint16_t parent = 0;
    std::optional<Bytes> rest;
};

// The code decides how the value is stored. An axis that the description leaves out keeps code 3,
// for which putValue writes no bytes.
struct PositionDesc {
    unsigned code = 3; // 1 word, 2 byte, 3 none, 0 the unknown code
    std::int32_t value = 0;
};

// A scale that is not given has neither a flag nor a word in the output. The wide index form is
// also chosen without being asked for when the index does not fit one byte.
struct ComponentDesc {
    PositionDesc x, y;
    std::optional<std::uint16_t> xScale, yScale;
    std::uint32_t ref = 0; // absolute character index
    bool wide = false;
    Byte extraBits = 0; // bit 7 of the component format byte, when asked for
};

// Serves both kinds of character, with compound telling which fields were read. The optional
// members separate "not given" from "given but empty": x= with no numbers still sets the count
// flag and writes a count of zero.
struct CharDesc {
    std::uint32_t index = 0;
    std::uint16_t id = 0;
    std::uint16_t width = 0;
    std::optional<Byte> format;
    std::optional<Bytes> extra;
    bool compound = false;
    std::optional<std::vector<std::int16_t>> xs, ys;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> zones; // value, constraint number
    int zoneBytes = 1;
    Bytes outline;
    Byte args[2] = {0x3F, 0x3C}; // every argument absent
    std::vector<std::int32_t> values;
    std::vector<ComponentDesc> components;
    Bytes trailer;
};

// Optional members override what the emitter would otherwise compute, which lets a description
// state numbers that differ from the real contents. Plain members start with usable defaults, so
// even an empty description has a complete model.
struct FontDesc {
    std::uint16_t headerSize = 420;
    std::size_t privateSize = kPrivHeaderLength;
    std::uint16_t unitsPerEm = 1000;
    std::optional<std::uint16_t> metricResolution;
    std::optional<std::uint16_t> minCharBuffer;
    std::uint16_t first = 0;
    std::optional<std::uint16_t> layoutCount;
    std::optional<std::uint32_t> total;
    bool wideDirectory = true;
    std::string formatId = "KSF1";
    std::string date = "05 Jun 92";
    std::string layoutName;
    std::map<std::size_t, Byte> headerBytes; // raw bytes set in the header block
    std::vector<ConstraintDesc> constraints[2];
    std::uint16_t trackCount = 0;
    Bytes tracks;
    std::optional<Byte> pairFormat;
    std::uint16_t pairValue = 0;
    struct Pair {
        std::uint16_t first, second;
        std::int32_t adjust;
    };
    std::vector<Pair> pairs;
    std::vector<CharDesc> chars;
};

// Splits a line into words at blanks.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Takes decimal or 0x numbers with an optional minus, so -0x10 is -16. The whole word must
// convert: 0x alone is read as a decimal 0 followed by a stray x, and is refused.
std::optional<long long> number(std::string_view t)
{
    bool negative = false;
    if (!t.empty() && t[0] == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    long long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return negative ? -v : v;
}

// Commas and colons are removed before the digits are paired, so 0A:0B,0C and 0A0B0C give the same
// three bytes. Empty text gives empty bytes, not an error; an odd digit count or a wrong digit
// gives nullopt.
std::optional<Bytes> hexBytes(std::string_view t)
{
    Bytes out;
    std::string digits;
    for (const char c : t)
        if (c != ',' && c != ':')
            digits.push_back(c);
    if (digits.size() % 2 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, v, 16);
        if (ec != std::errc() || end != digits.data() + i + 2)
            return std::nullopt;
        out.push_back(static_cast<Byte>(v));
    }
    return out;
}

// Holds only a reference, so the FontDesc must outlive the parser. All context between lines lives
// in that model: component lines belong to the last character, and pair lines need an earlier
// pairs statement.
class Parser {
  public:
    explicit Parser(FontDesc& font) : f_(font) {}

    // Handles one line; an error text when it is not understood.
    std::string line(std::string_view text);

  private:
    using Args = std::map<std::string, std::string, std::less<>>;

    std::string numberIn(std::string_view t, long long lo, long long hi, long long& v)
    {
        const auto n = number(t);
        if (!n || *n < lo || *n > hi)
            return "number out of range " + std::to_string(lo) + ".." + std::to_string(hi) + ": " +
                   std::string(t);
        v = *n;
        return {};
    }
    // The result is cast to T without a further check, so the limits that a caller passes must fit
    // T. On an error, out keeps its old value.
    template <typename T> std::string numberInto(std::string_view t, long long lo, long long hi, T& out)
    {
        long long v = 0;
        std::string e = numberIn(t, lo, hi, v);
        if (e.empty())
            out = static_cast<T>(v);
        return e;
    }
    // An optional header number: given in the description, it replaces the computed value.
    template <typename T> std::string numberInto(std::string_view t, long long lo, long long hi, std::optional<T>& out)
    {
        T v{};
        // v is a plain T, so this picks the overload above and does not call itself. The optional
        // is filled even after an error, which does no harm because buildFont stops at the first
        // error text.
        std::string e = numberInto(t, lo, hi, v);
        out = v;
        return e;
    }
    // A word without = becomes a key with an empty value, as for wide and bit7. The map keeps the
    // last value of a repeated key and is walked in key order, so handlers must not depend on the
    // order of fields in the line.
    static std::string args(const std::vector<std::string_view>& w, std::size_t from, Args& out)
    {
        for (std::size_t i = from; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            if (eq == std::string_view::npos)
                out[std::string(w[i])] = "";
            else
                out[std::string(w[i].substr(0, eq))] = std::string(w[i].substr(eq + 1));
        }
        return {};
    }
    // Empty text is an empty list. A trailing comma is an error: in 1,2, the loop runs once more
    // at the end of the text and finds an empty number.
    std::string numberList(std::string_view t, long long lo, long long hi, std::vector<std::int32_t>& out)
    {
        std::size_t i = 0;
        while (i <= t.size() && !t.empty()) {
            const std::size_t comma = std::min(t.find(',', i), t.size());
            long long v = 0;
            if (std::string e = numberIn(t.substr(i, comma - i), lo, hi, v); !e.empty())
                return e;
            out.push_back(static_cast<std::int32_t>(v));
            i = comma + 1;
            if (comma == t.size())
                break;
        }
        return {};
    }

    std::string header(const std::vector<std::string_view>& w, std::string_view text);
    std::string constraint(int group, const std::vector<std::string_view>& w);
    std::string character(const std::vector<std::string_view>& w, bool compound);
    std::string simpleParts(CharDesc& c, Args& a);
    std::string compoundParts(CharDesc& c, Args& a);
    std::string component(const std::vector<std::string_view>& w);
    std::string position(const std::string& t, PositionDesc& p);

    FontDesc& f_;
};

// The keyword is the first word of the line, so the first match is the word itself. Inner and
// trailing blanks are kept, which the split words would lose. With an empty keyword it only skips
// leading blanks.
std::string restOfLine(std::string_view text, std::string_view keyword)
{
    std::size_t at = text.find(keyword) + keyword.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return std::string(text.substr(at));
}

// Takes the raw text beside the words because names, dates and texts may contain blanks. Those
// three statements are handled before the check for a second word, which applies to all the
// others.
std::string Parser::header(const std::vector<std::string_view>& w, std::string_view text)
{
    const std::string_view k = w[0];
    if (k == "format-id") {
        const std::string id = restOfLine(text, k);
        if (id.size() != 4)
            return "format-id takes 4 characters";
        f_.formatId = id;
        return {};
    }
    if (k == "date") {
        f_.date = restOfLine(text, k);
        // The length is checked after storing, which is enough because an error ends the build.
        // The default date has exactly the nine characters allowed.
        return f_.date.size() <= 9 ? std::string() : "date takes at most 9 characters";
    }
    if (k == "layout-name") {
        f_.layoutName = restOfLine(text, k);
        return f_.layoutName.size() <= kLayoutNameLength ? std::string() : "layout-name too long";
    }
    if (w.size() < 2)
        return "missing value";
    if (k == "header-size")
        return numberInto(w[1], 420, 4096, f_.headerSize);
    if (k == "private-size")
        return numberInto(w[1], 24, 4096, f_.privateSize);
    if (k == "units-per-em")
        return numberInto(w[1], 0, 65535, f_.unitsPerEm);
    if (k == "metric-resolution")
        return numberInto(w[1], 0, 65535, f_.metricResolution);
    if (k == "min-char-buffer")
        return numberInto(w[1], 0, 65535, f_.minCharBuffer);
    if (k == "first")
        return numberInto(w[1], 0, 65535, f_.first);
    if (k == "layout-count")
        return numberInto(w[1], 0, 65535, f_.layoutCount);
    if (k == "total")
        return numberInto(w[1], 0, 65535, f_.total);
    if (k == "directory") {
        if (w[1] != "2" && w[1] != "3")
            return "directory takes 2 or 3";
        f_.wideDirectory = w[1] == "3";
        return {};
    }
    if (k == "header-byte" || k == "header-text") {
        if (w.size() < 3)
            return "missing bytes";
        std::size_t at = 0;
        if (std::string e = numberInto(w[1], 0, 65535, at); !e.empty())
            return e;
        Bytes b;
        if (k == "header-text") {
            // The statement name contains no digits, so searching for the offset word finds the
            // offset itself, and the text begins after it.
            const std::string t = restOfLine(text.substr(text.find(w[1]) + w[1].size()), "");
            b.assign(t.begin(), t.end());
        } else if (auto h = hexBytes(w[2])) {
            b = *h;
        } else {
            return "bad hex bytes";
        }
        // Bytes are kept by offset, so a later statement replaces earlier ones where they overlap.
        // Offsets beyond the header block are dropped in headerBlock, where its size is known.
        for (std::size_t i = 0; i < b.size(); ++i)
            f_.headerBytes[at + i] = b[i];
        return {};
    }
    return "unknown statement " + std::string(k);
}

// The length of rest depends on the flags, and the fields arrive in key order, so it is compared
// only in Emitter::constraints. Group 0 takes the x constraints and group 1 the y constraints.
std::string Parser::constraint(int group, const std::vector<std::string_view>& w)
{
    Args a;
    args(w, 1, a);
    ConstraintDesc c;
    for (const auto& [key, value] : a) {
        std::string e;
        if (key == "flags")
            e = numberInto(value, 0, 255, c.flags);
        else if (key == "byte1")
            e = numberInto(value, 0, 255, c.byte1);
        else if (key == "parent")
            e = numberInto(value, 0, 65535, c.parent);
        else if (key == "rest") {
            auto b = hexBytes(value);
            if (!b)
                return "bad hex bytes";
            c.rest = *b;
        } else {
            e = "unknown constraint field " + key;
        }
        if (!e.empty())
            return e;
    }
    f_.constraints[group].push_back(c);
    return {};
}

// b:200 becomes code 2 with value 200, and w:-5 becomes code 1 with value -5. Bytes are unsigned
// here while words are signed.
std::string Parser::position(const std::string& t, PositionDesc& p)
{
    if (t == "zero") {
        p.code = 0;
        return {};
    }
    if (t.size() < 3 || t[1] != ':' || (t[0] != 'b' && t[0] != 'w'))
        return "position takes b:N, w:N or zero";
    p.code = t[0] == 'w' ? 1 : 2;
    return t[0] == 'w' ? numberInto(std::string_view(t).substr(2), -32768, 32767, p.value)
                       : numberInto(std::string_view(t).substr(2), 0, 255, p.value);
}

std::string Parser::component(const std::vector<std::string_view>& w)
{
    // A component joins the character described last, so its lines must follow their compound
    // statement before another character starts.
    if (f_.chars.empty() || !f_.chars.back().compound)
        return "component outside a compound character";
    Args a;
    args(w, 1, a);
    ComponentDesc c;
    bool haveRef = false;
    for (const auto& [key, value] : a) {
        std::string e;
        if (key == "ref") {
            e = numberInto(value, 0, 65535, c.ref);
            haveRef = true;
        } else if (key == "x")
            e = position(value, c.x);
        else if (key == "y")
            e = position(value, c.y);
        else if (key == "xscale")
            e = numberInto(value, 0, 65535, c.xScale.emplace());
        else if (key == "yscale")
            e = numberInto(value, 0, 65535, c.yScale.emplace());
        else if (key == "wide")
            c.wide = true;
        else if (key == "bit7")
            c.extraBits = 0x80;
        else
            e = "unknown component field " + key;
        if (!e.empty())
            return e;
    }
    // Zero is a valid index, so a missing ref cannot be told from the stored number and needs its
    // own flag.
    if (!haveRef)
        return "component needs ref=";
    f_.chars.back().components.push_back(c);
    return {};
}

std::string Parser::simpleParts(CharDesc& c, Args& a)
{
    for (const auto& [key, value] : a) {
        std::string e;
        if (key == "x" || key == "y") {
            std::vector<std::int32_t> v;
            e = numberList(value, -32768, 32767, v);
            // The count is stored in one byte, which limits each axis to 255 coordinates.
            if (v.size() > 255)
                e = "at most 255 coordinates";
            auto& dst = key == "x" ? c.xs : c.ys;
            dst.emplace(v.begin(), v.end());
        } else if (key == "zones") {
            std::size_t i = 0;
            const std::string_view t = value;
            while (!t.empty() && i <= t.size()) {
                // Taking the smaller of the comma position and the length turns "no more commas"
                // into the end of the text, so the last item is handled like the others.
                const std::size_t comma = std::min(t.find(',', i), t.size());
                const std::string_view item = t.substr(i, comma - i);
                const std::size_t colon = item.find(':');
                if (colon == std::string_view::npos)
                    return "zone takes VALUE:NUMBER";
                std::uint16_t v = 0, n = 0;
                if (e = numberInto(item.substr(0, colon), 0, 65535, v); !e.empty())
                    return e;
                if (e = numberInto(item.substr(colon + 1), 0, kMaxIndexCode, n); !e.empty())
                    return e;
                // Zones keep the order of the line. Whether there are enough of them is tested in
                // simpleBody, because the coordinates that decide it may be read after them.
                c.zones.emplace_back(v, n);
                if (comma == t.size())
                    break;
                i = comma + 1;
            }
        } else if (key == "zone-bytes") {
            e = numberInto(value, 1, 2, c.zoneBytes);
        } else if (key == "outline") {
            auto b = hexBytes(value);
            if (!b)
                return "bad hex bytes";
            c.outline = *b;
        } else {
            e = "unknown character field " + key;
        }
        if (!e.empty())
            return e;
    }
    return {};
}

std::string Parser::compoundParts(CharDesc& c, Args& a)
{
    for (const auto& [key, value] : a) {
        std::string e;
        if (key == "args") {
            std::vector<std::int32_t> v;
            e = numberList(value, 0, 255, v);
            if (e.empty() && v.size() != 2)
                e = "args takes two format bytes";
            // Both bytes are replaced together, and only after the list is known to hold two
            // numbers.
            if (e.empty())
                c.args[0] = static_cast<Byte>(v[0]), c.args[1] = static_cast<Byte>(v[1]);
        } else if (key == "values") {
            // The range covers signed and unsigned words alike, since the argument codes that
            // decide the stored size may not have been read yet.
            e = numberList(value, -32768, 65535, c.values);
        } else if (key == "trailer") {
            auto b = hexBytes(value);
            if (!b)
                return "bad hex bytes";
            c.trailer = *b;
        } else {
            e = "unknown compound field " + key;
        }
        if (!e.empty())
            return e;
    }
    return {};
}

std::string Parser::character(const std::vector<std::string_view>& w, bool compound)
{
    if (w.size() < 2)
        return "missing character index";
    CharDesc c;
    c.compound = compound;
    if (std::string e = numberInto(w[1], 0, 65535, c.index); !e.empty())
        return e;
    // Strictly rising order also refuses duplicates. The emitter relies on it when it takes the
    // last character as the highest index.
    if (!f_.chars.empty() && c.index <= f_.chars.back().index)
        return "characters must come in rising index order";
    // The comparison uses the first index read so far, so the first statement belongs before the
    // characters. The emitter subtracts that value to find directory slots.
    if (c.index < f_.first)
        return "character index below the first index";
    Args a;
    args(w, 2, a);
    // Fields common to both kinds are taken here, and the others are passed on. A simple character
    // therefore refuses the fields of a compound one, and the other way round.
    Args rest;
    for (const auto& [key, value] : a) {
        std::string e;
        if (key == "id")
            e = numberInto(value, 0, 65535, c.id);
        else if (key == "width")
            e = numberInto(value, 0, 65535, c.width);
        else if (key == "format")
            e = numberInto(value, 0, 255, c.format.emplace());
        else if (key == "extra") {
            auto b = hexBytes(value);
            if (!b || b->size() > 255)
                return "bad extra bytes";
            c.extra = *b;
        } else
            rest[key] = value;
        if (!e.empty())
            return e;
    }
    if (std::string e = compound ? compoundParts(c, rest) : simpleParts(c, rest); !e.empty())
        return e;
    // The character is added only after all its fields were accepted; from then on component lines
    // find it as the last one.
    f_.chars.push_back(std::move(c));
    return {};
}

std::string Parser::line(std::string_view text)
{
    const std::vector<std::string_view> w = words(text);
    if (w.empty())
        return {};
    const std::string_view k = w[0];
    if (k == "xconstraint")
        return constraint(0, w);
    if (k == "yconstraint")
        return constraint(1, w);
    if (k == "char")
        return character(w, false);
    if (k == "compound")
        return character(w, true);
    if (k == "component")
        return component(w);
    if (k == "tracks") {
        if (w.size() < 2)
            return "tracks takes a count and bytes";
        if (std::string e = numberInto(w[1], 0, 65535, f_.trackCount); !e.empty())
            return e;
        // Without a third word the track data is empty, which is allowed.
        auto b = hexBytes(w.size() > 2 ? w[2] : "");
        if (!b)
            return "bad hex bytes";
        f_.tracks = *b;
        return {};
    }
    if (k == "pairs") {
        Args a;
        args(w, 1, a);
        // Setting the format to 0 marks the pair table as present even when the statement has no
        // fields, and it must come first because the loop writes through the optional.
        f_.pairFormat = 0;
        for (const auto& [key, value] : a) {
            std::string e;
            if (key == "format")
                e = numberInto(value, 0, 255, *f_.pairFormat);
            else if (key == "value")
                e = numberInto(value, 0, 65535, f_.pairValue);
            else
                e = "unknown pairs field " + key;
            if (!e.empty())
                return e;
        }
        return {};
    }
    if (k == "pair") {
        if (!f_.pairFormat)
            return "pair before the pairs statement";
        if (w.size() != 4)
            return "pair takes FIRST SECOND ADJUST";
        FontDesc::Pair p{};
        if (std::string e = numberInto(w[1], 0, 65535, p.first); !e.empty())
            return e;
        if (std::string e = numberInto(w[2], 0, 65535, p.second); !e.empty())
            return e;
        if (std::string e = numberInto(w[3], -32768, 32767, p.adjust); !e.empty())
            return e;
        f_.pairs.push_back(p);
        return {};
    }
    // Any word not matched above is taken as a header statement, and header reports those it does
    // not know.
    return header(w, text);
}

// Emits the font from the model.
class Emitter {
  public:
    explicit Emitter(const FontDesc& f) : f_(f) {}
    std::string emit(Bytes& font);

  private:
    Bytes headerBlock() const;
    std::string record(const CharDesc& c, Bytes& out) const;
    std::string compoundBody(const CharDesc& c, FontWriter& w) const;
    static std::string simpleBody(const CharDesc& c, Byte format, FontWriter& w);
    std::string constraints(FontWriter& w) const;
    std::string pairs(FontWriter& w) const;

    const FontDesc& f_;
    // Set once in emit from the finished header block. record needs it too, because each character
    // is written through a FontWriter of its own.
    AccessKey key_;
};

// Returns the header and the private block as one zero-filled buffer. The raw bytes from the
// description go in last and so override every field set here, but the numbers that emit patches
// afterwards replace them again.
Bytes Emitter::headerBlock() const
{
    Bytes h(f_.headerSize + f_.privateSize, 0);
    std::copy(f_.formatId.begin(), f_.formatId.end(), h.begin());
    h[4] = '\r';
    h[5] = '\n';
    storeBE16(h.data() + kHeaderSizeAt, f_.headerSize);
    const std::string_view face = "Sample scalable typeface";
    std::copy(face.begin(), face.end(), h.begin() + kKeyBytesAt);
    std::copy(f_.date.begin(), f_.date.end(), h.begin() + kDateAt);
    std::copy(f_.layoutName.begin(), f_.layoutName.end(), h.begin() + kLayoutNameAt);
    storeBE16(h.data() + kFirstCharAt, f_.first);
    storeBE16(h.data() + kTrackCountAt, f_.trackCount);
    storeBE16(h.data() + kPairCountAt, static_cast<std::uint16_t>(f_.pairs.size()));
    storeBE16(h.data() + kUnitsPerEmAt, f_.unitsPerEm);
    // With a shorter header these two bytes would land in the private block behind it, so the
    // field is left out. Unless given, it equals the units per em.
    if (f_.headerSize >= kMetricResolutionAt + 2)
        storeBE16(h.data() + kMetricResolutionAt, f_.metricResolution.value_or(f_.unitsPerEm));
    for (const auto& [at, b] : f_.headerBytes)
        if (at < h.size())
            h[at] = b;
    return h;
}

// Code 1 writes a word, code 3 nothing, and codes 0 and 2 one byte. Negative words keep their
// 16-bit pattern, so -5 is written as FFFB.
void putValue(FontWriter& w, unsigned code, std::int32_t v)
{
    if (code == 1)
        w.word(static_cast<std::uint16_t>(v));
    else if (code != 3)
        w.byte(static_cast<Byte>(v));
}

// The format byte that the fields ask for, unless the description gives one.
Byte formatOf(const CharDesc& c)
{
    Byte format = 0;
    if (c.compound)
        format |= kCharCompound;
    if (c.extra)
        format |= kCharExtra;
    if (c.xs)
        format |= kCharXCount;
    if (c.ys)
        format |= kCharYCount;
    if (!c.compound && c.zoneBytes == 1)
        format |= kCharNarrowZones;
    // A format given in the description replaces the computed byte completely, with no flags
    // merged in. The rest of the record then follows the given byte.
    return c.format.value_or(format);
}

// Builds the character in a separate writer, so that emit learns its length for the buffer size
// and adds nothing to the font if the character fails.
std::string Emitter::record(const CharDesc& c, Bytes& out) const
{
    ByteWriter bw;
    FontWriter w(bw, key_);
    w.word(c.id);
    w.word(c.width);
    const Byte format = formatOf(c);
    w.byte(format);
    // An explicit format can ask for extra bytes that the description does not have; then only a
    // zero length is written.
    if (format & kCharExtra) {
        const Bytes extra = c.extra.value_or(Bytes{});
        w.byte(static_cast<Byte>(extra.size()));
        w.bytes(extra);
    }
    // The format bit chooses the body, not the compound member, so that the record agrees with the
    // format byte just written.
    const std::string error = (format & kCharCompound) ? compoundBody(c, w) : simpleBody(c, format, w);
    if (!error.empty())
        return error;
    out = bw.take();
    return {};
}

// The argument bytes and values, the components, the end byte and the trailer.
std::string Emitter::compoundBody(const CharDesc& c, FontWriter& w) const
{
    std::size_t next = 0;
    // Five two-bit codes: three from the low six bits of the first byte, and two from bits 2 to 5
    // of the second. The defaults 0x3F and 0x3C make all five 3, so no values are needed; 0x3D in
    // the first byte makes the first argument a word.
    const unsigned codes[5] = {c.args[0] & 3u, (c.args[0] >> 2) & 3u, (c.args[0] >> 4) & 3u,
                               (c.args[1] >> 2) & 3u, (c.args[1] >> 4) & 3u};
    for (int i = 0; i < 5; ++i) {
        // Each format byte goes directly before its own values, giving first byte, up to three
        // values, second byte, up to two values.
        if (i == 0 || i == 3)
            w.byte(c.args[i == 0 ? 0 : 1]);
        if (codes[i] == 3)
            continue;
        if (next >= c.values.size())
            return "compound needs one value per argument that is not absent";
        putValue(w, codes[i], c.values[next++]);
    }
    if (next != c.values.size())
        return "compound has more values than arguments";
    for (const ComponentDesc& comp : c.components) {
        // The subtraction may wrap for a reference below the first index, but the check on the
        // next line returns before the result is used.
        const std::uint32_t rel = comp.ref - f_.first;
        if (comp.ref < f_.first)
            return "component refers below the first index";
        // With first index 32, a reference to 300 is stored as 268, which needs the two-byte form;
        // 287 is stored as 255 and still fits one byte.
        const bool wide = comp.wide || rel >= 256;
        // The x code takes bits 0 and 1 and the y code bits 2 and 3. The flags announce which of
        // the scale words follow and how wide the index is, so they must agree with the writes
        // below.
        w.byte(static_cast<Byte>(comp.x.code | (comp.y.code << 2) | (comp.xScale ? kCompXScale : 0) |
                                 (comp.yScale ? kCompYScale : 0) | (wide ? kCompWideIndex : 0) |
                                 comp.extraBits));
        // The unknown code 0 stays in the format byte but is passed on as 3, so that no value
        // follows it. putValue alone would write a byte for it.
        putValue(w, comp.x.code == 0 ? 3 : comp.x.code, comp.x.value);
        putValue(w, comp.y.code == 0 ? 3 : comp.y.code, comp.y.value);
        if (comp.xScale)
            w.word(*comp.xScale);
        if (comp.yScale)
            w.word(*comp.yScale);
        if (wide)
            w.word(static_cast<std::uint16_t>(rel));
        else
            w.byte(static_cast<Byte>(rel));
    }
    // A zero in the place of the next component's format byte ends the list; the trailer comes
    // after it.
    w.byte(0);
    w.bytes(c.trailer);
    return {};
}

// The coordinate counts and coordinates, the zones and the outline data.
std::string Emitter::simpleBody(const CharDesc& c, Byte format, FontWriter& w)
{
    const std::vector<std::int16_t> none;
    // value_or returns a copy, and binding it to a const reference keeps that copy alive until the
    // function ends. A missing list behaves as an empty one.
    const auto& xs = c.xs.value_or(none);
    const auto& ys = c.ys.value_or(none);
    if (format & kCharXCount)
        w.byte(static_cast<Byte>(xs.size()));
    if (format & kCharYCount)
        w.byte(static_cast<Byte>(ys.size()));
    for (const std::int16_t v : xs)
        w.word(static_cast<std::uint16_t>(v));
    for (const std::int16_t v : ys)
        w.word(static_cast<std::uint16_t>(v));
    // No zone count is written to the record. The number follows from the two coordinate lists, so
    // the description must supply exactly that many.
    const std::size_t zones = zoneIntervals(xs) + zoneIntervals(ys) - 2;
    if (zones != c.zones.size())
        return "this character needs " + std::to_string(zones) + " zones";
    for (const auto& [value, number] : c.zones) {
        if (format & kCharNarrowZones)
            w.byte(static_cast<Byte>(value));
        else
            w.word(value);
        w.index(number);
    }
    w.bytes(c.outline);
    return {};
}

std::string Emitter::constraints(FontWriter& w) const
{
    // Both counts come before any entry, then all x entries and all y entries. A count too large
    // for the index encoding shows up in ok, which is tested before the entries are written.
    w.index(static_cast<std::uint16_t>(f_.constraints[0].size()));
    w.index(static_cast<std::uint16_t>(f_.constraints[1].size()));
    if (!w.ok())
        return "more than 2295 constraints in a group";
    for (const auto& group : f_.constraints) {
        for (const ConstraintDesc& c : group) {
            const std::size_t length = constraintEntryLength(c.flags);
            // Bit 1 of the flags says that a parent is stored, and bit 0 then makes it two bytes
            // wide: 0x0A gives one byte, 0x0B two, and the default 0x08 none.
            const std::size_t parentLength = (c.flags & 0x02) ? ((c.flags & 0x01) ? 2 : 1) : 0;
            // What remains after the flags byte, byte1 and the parent must be filled exactly, with
            // zeros if the description gives no rest. Otherwise the entry would not have the
            // length its flags imply.
            const std::size_t restLength = length - 2 - parentLength;
            const Bytes rest = c.rest.value_or(Bytes(restLength, 0));
            if (rest.size() != restLength)
                return "constraint with flags " + std::to_string(c.flags) + " takes " +
                       std::to_string(restLength) + " rest bytes";
            w.byte(c.flags);
            w.byte(c.byte1);
            if (parentLength == 2)
                w.word(c.parent);
            else if (parentLength == 1)
                w.byte(static_cast<Byte>(c.parent));
            w.bytes(rest);
        }
    }
    return {};
}

std::string Emitter::pairs(FontWriter& w) const
{
    // Without a pairs statement nothing is written, and the pair offset then equals the start of
    // the character data.
    if (!f_.pairFormat)
        return {};
    const Byte format = *f_.pairFormat;
    w.byte(format);
    // The common value is stored only with one-byte adjustments. A pair takes from 3 bytes, with
    // narrow indexes and adjustment, to 6 bytes when both are wide.
    if (!(format & kPairWideAdjust))
        w.word(f_.pairValue);
    for (const auto& p : f_.pairs) {
        if (format & kPairWideIndex)
            w.word(p.first), w.word(p.second);
        else
            w.byte(static_cast<Byte>(p.first)), w.byte(static_cast<Byte>(p.second));
        if (format & kPairWideAdjust)
            w.word(static_cast<std::uint16_t>(p.adjust));
        else
            w.byte(static_cast<Byte>(p.adjust));
    }
    return {};
}

std::string Emitter::emit(Bytes& font)
{
    ByteWriter out(headerBlock());
    // The key comes from the finished header block and must be known before anything is written
    // through a FontWriter.
    key_ = accessKeyOf(out.data());
    FontWriter w(out, key_);
    const std::size_t privateAt = f_.headerSize;
    // One past the highest index, or the first index when there are no characters. With first
    // index 32 and characters 32 and 40 it is 41, so the directory gets 9 slots, seven of them
    // empty.
    const std::uint32_t last = f_.chars.empty() ? f_.first : f_.chars.back().index + 1u;
    const std::uint32_t total = f_.total.value_or(last - f_.first);
    // A larger total only adds empty slots at the end. A smaller one would leave characters
    // without a slot.
    if (total < last - f_.first)
        return "total below the characters described";
    const std::size_t entrySize = f_.wideDirectory ? 3 : 2;
    w.putOffset(privateAt + kPrivDirectory, static_cast<std::uint32_t>(out.size()));
    // The entries start after the one-byte width marker, which is written next, so the position
    // has to be taken before that write.
    const std::size_t entriesAt = out.size() + 1;
    out.u8(f_.wideDirectory ? 1 : 0);
    // One entry more than there are slots, so that the last character also has an end. The zeros
    // hold the place until the offsets are known.
    out.zeros(entrySize * (total + 1));
    w.putOffset(privateAt + kPrivConstraints, static_cast<std::uint32_t>(out.size()));
    if (std::string e = constraints(w); !e.empty())
        return e;
    w.putOffset(privateAt + kPrivTracks, static_cast<std::uint32_t>(out.size()));
    // The track bytes go straight to out, not through w, so the key is not applied to them and the
    // description must give them as they are to be stored.
    out.bytes(f_.tracks);
    w.putOffset(privateAt + kPrivPairs, static_cast<std::uint32_t>(out.size()));
    if (std::string e = pairs(w); !e.empty())
        return e;
    const std::uint32_t charStart = static_cast<std::uint32_t>(out.size());
    w.putOffset(privateAt + kPrivCharData, charStart);
    std::vector<std::uint32_t> at(total + 1, 0);
    std::vector<bool> present(total, false);
    std::size_t longest = 0;
    for (const CharDesc& c : f_.chars) {
        Bytes rec;
        if (std::string e = record(c, rec); !e.empty())
            return "character " + std::to_string(c.index) + ": " + e;
        at[c.index - f_.first] = static_cast<std::uint32_t>(out.size());
        present[c.index - f_.first] = true;
        longest = std::max(longest, rec.size());
        out.bytes(rec);
    }
    const std::uint32_t fontSize = static_cast<std::uint32_t>(out.size());
    // Checking the end of the font is enough, since no directory entry is larger than it.
    if (!f_.wideDirectory && fontSize > 0xFFFF)
        return "a 2-byte directory cannot reach past 65535 bytes";
    std::uint32_t next = fontSize;
    at[total] = fontSize;
    // Walking backwards gives each missing character the offset of the next one present, so its
    // length comes out as zero. With four slots, characters 0 at 500 and 2 at 540, and the end at
    // 600, the entries are 500, 540, 540, 600, 600.
    for (std::size_t k = total; k-- > 0;) {
        if (present[k])
            next = at[k];
        else
            at[k] = next;
    }
    for (std::size_t k = 0; k <= total; ++k) {
        if (f_.wideDirectory)
            w.putOffset(entriesAt + k * 3, at[k]);
        else
            w.putWord(entriesAt + k * 2, static_cast<std::uint16_t>(at[k]));
    }
    w.putOffset(privateAt + kPrivFontEnd, fontSize);
    // These header numbers depend on the finished layout, so they are patched in last. They go
    // through out, without the key.
    out.putBE32(kFontSizeAt, fontSize);
    out.putBE32(kMinFontBufferAt, charStart);
    out.putBE16(kMinCharBufferAt, f_.minCharBuffer.value_or(
                                      static_cast<std::uint16_t>(std::min<std::size_t>(longest, 0xFFFF))));
    out.putBE16(kTotalCharsAt, static_cast<std::uint16_t>(total));
    out.putBE16(kLayoutCountAt, f_.layoutCount.value_or(static_cast<std::uint16_t>(total)));
    // Failed offset writes are not reported one by one; both writers remember them, and this
    // single test catches them before font is assigned.
    if (!w.ok() || !out.ok())
        return "font too large for its offsets";
    font = out.take();
    return {};
}

} // namespace

BuildResult buildFont(std::string_view description)
{
    BuildResult result;
    FontDesc desc;
    Parser parser(desc);
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < description.size()) {
        // Without a final newline the search fails, and the smaller value makes the rest of the
        // text the last line. pos then passes the end and the loop stops.
        const std::size_t end = std::min(description.find('\n', pos), description.size());
        std::string_view line = description.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // A # ends the statement anywhere in the line, so names and header texts cannot contain
        // one.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        // In a file with CR LF line ends, the leftover CR would otherwise count as part of a name
        // or of the four characters of format-id.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (std::string e = parser.line(line); !e.empty()) {
            result.line = lineNo;
            result.error = e;
            return result;
        }
    }
    Emitter emitter(desc);
    // Errors found here concern the font as a whole, so no line number is set, unlike the parser
    // errors above.
    if (std::string e = emitter.emit(result.font); !e.empty()) {
        result.error = e;
        result.font.clear();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace karsel::mkskf
