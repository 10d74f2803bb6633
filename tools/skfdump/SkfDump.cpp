// Text view of a scalable font, written in the words of the mkskf description language where
// the two overlap, so that a dump reads like the description that made the font.
#include "tools/skfdump/SkfDump.h"

#include "fontinst/scalable/SkfCheck.h"
#include "fontinst/scalable/SkfFont.h"

#include <cstdio>

namespace karsel::skfdump {

using namespace karsel::scalable;

namespace {

// Turns one font's bytes into indented text lines and a verdict. dumpFont reads the layout first,
// since the header, directory, constraint and pair printers take their offsets and key from it,
// and then runs those printers in order into one shared Printer. Character and constraint records
// are not parsed here: library walkers decode them and call back into visitor classes, which
// assemble their lines from the pieces they receive. The consistency check runs last, so its line
// closes the text even when no section was shown.
std::string hex(std::span<const Byte> b)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (const Byte v : b)
        s += kDigits[v >> 4], s += kDigits[v & 15];
    return s;
}

// The mask keeps the result at two digits, so 0x1A5 shows as 0xa5.
std::string hexByte(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", v & 0xFF);
    return buf;
}

// Stops at the first zero byte, so a zero-padded field shows without its padding. A dot in the
// dump can be a real dot or a byte outside 32 to 126.
std::string text(std::span<const Byte> b)
{
    std::string s;
    for (const Byte v : b) {
        if (v == 0)
            break;
        s += (v >= 32 && v < 127) ? static_cast<char>(v) : '.';
    }
    return s;
}

// Collects the text in memory. The visitors hold a reference to it, so it must outlive them.
class Printer {
  public:
    void line(const std::string& s) { out += s + "\n"; }
    std::string out;
};

// Reads fixed offsets without a length test, so the font must already be known to hold a full
// header; dumpFont calls this only after readLayout reported no fault.
void dumpHeader(Printer& p, std::span<const Byte> font, const FontLayout& l)
{
    p.line("header");
    p.line("  format-id \"" + text(font.first(4)) + "\"" +
           ((font[4] == '\r' && font[5] == '\n' && font[6] == 0 && font[7] == 0) ? "" : " (no CR LF, 0, 0)"));
    // The table gives the name, offset and width of a number; a width other than 4 is read as 16
    // bits.
    for (const HeaderNumber& n : kHeaderNumbers) {
        const std::uint32_t v = n.width == 4 ? loadBE32(font.data() + n.at) : loadBE16(font.data() + n.at);
        p.line(std::string("  ") + n.name + " " + std::to_string(v));
    }
    char key[16];
    std::snprintf(key, sizeof key, "0x%04x", l.key.value);
    p.line(std::string("  access-key ") + key);
    p.line("  date \"" + text(font.subspan(kDateAt, kDateLength)) + "\"");
    p.line("  layout-name \"" + text(font.subspan(kLayoutNameAt, kLabelLength)) + "\"");
    p.line("  vendor-id \"" + text(font.subspan(kVendorIdAt, 2)) + "\" charset-id \"" +
           text(font.subspan(kCharSetIdAt, 2)) + "\"");
    p.line("  metric-resolution " + std::to_string(l.metricResolution));
    p.line("private");
    p.line("  directory " + std::to_string(l.directoryStart) + " constraints " +
           std::to_string(l.constraintStart) + " tracks " + std::to_string(l.trackStart) + " pairs " +
           std::to_string(l.pairStart) + " characters " + std::to_string(l.charStart) + " end " +
           std::to_string(l.fontEnd));
}

// A component position as the description writes it; nothing for an absent one.
std::string position(const char* name, ValueForm form, std::int32_t v)
{
    // The empty string lets callers append the result without a test. A word value of -3 under "
    // x=" gives " x=w:-3".
    if (form == ValueForm::None)
        return "";
    return name + std::string(form == ValueForm::Word ? "w:" : "b:") + std::to_string(v);
}

// Shows one character record in the description language.
class CharacterPrinter final : public CharacterVisitor {
  public:
    CharacterPrinter(Printer& p, std::uint32_t index, std::uint32_t first)
        : p_(p), index_(index), first_(first)
    {
    }
    // Assigns head_ where the later callbacks append to it, so it has to be called before them.
    void basics(const CharacterBasics& b) override
    {
        compound_ = (b.format & kCharCompound) != 0;
        head_ = std::string(compound_ ? "compound " : "char ") + std::to_string(index_) +
                " id=" + std::to_string(b.identifier) + " width=" + std::to_string(b.setWidth) +
                " format=" + hexByte(b.format);
        if (b.format & kCharExtra)
            head_ += " extra=" + hex(b.extra);
    }
    // A compound's head line is printed here, ahead of its component lines; a plain character's
    // head waits for outline().
    void arguments(const CompoundArguments& a) override
    {
        head_ += " args=" + hexByte(a.format1) + "," + hexByte(a.format2);
        std::string values;
        // Absent values leave no placeholder, so the list alone does not tell which slots were
        // filled.
        for (int i = 0; i < 5; ++i)
            if (a.forms[i] != ValueForm::None)
                values += (values.empty() ? "" : ",") + std::to_string(a.values[i]);
        if (!values.empty())
            head_ += " values=" + values;
        p_.line("  " + head_);
    }
    void component(const Component& c) override
    {
        // The component is counted from the font's first character. Adding first_ gives the number
        // that the char and compound lines use: index 3 in a font starting at 32 shows as ref=35.
        std::string s = "    component ref=" + std::to_string(first_ + c.index) +
                        position(" x=", c.xForm, c.x) + position(" y=", c.yForm, c.y);
        if (c.format & kCompXScale)
            s += " xscale=" + std::to_string(c.xScale);
        if (c.format & kCompYScale)
            s += " yscale=" + std::to_string(c.yScale);
        s += c.indexLength == 2 ? " wide" : "";
        p_.line(s);
    }
    void trailer(std::size_t, std::span<const Byte> b) override { p_.line("    trailer=" + hex(b)); }
    void coordinate(int group, std::int16_t v) override
    {
        std::string& s = group == 0 ? xs_ : ys_;
        s += (s.empty() ? "" : ",") + std::to_string(v);
    }
    void zone(const Zone& z) override
    {
        zones_ += (zones_.empty() ? "" : ",") + std::to_string(z.value) + ":" + std::to_string(z.number);
    }
    // Prints the finished line, so coordinate() and zone() must have delivered everything by now;
    // an empty list leaves its word out.
    void outline(std::size_t, std::span<const Byte> b) override
    {
        std::string s = "  " + head_;
        if (!xs_.empty())
            s += " x=" + xs_;
        if (!ys_.empty())
            s += " y=" + ys_;
        if (!zones_.empty())
            s += " zones=" + zones_;
        s += " outline=" + hex(b);
        p_.line(s);
    }

  private:
    Printer& p_;
    std::uint32_t index_;
    std::uint32_t first_;
    bool compound_ = false;
    std::string head_, xs_, ys_, zones_;
};

// Walks the entries twice, first for positions and lengths, then for the decoded characters. An
// unreadable directory prints nothing here and is left to the closing check.
void dumpDirectory(Printer& p, std::span<const Byte> font, const FontLayout& l)
{
    DirectoryView dir;
    if (readDirectory(font, l, dir))
        return;
    p.line("directory form " + std::to_string(dir.entrySize) + " entries " + std::to_string(dir.entries));
    // A length is the distance to the next entry, so the last entry serves as an end mark and n
    // entries describe n - 1 characters. The bound also gives no pass for zero entries.
    for (std::size_t k = 0; k + 1 < dir.entries; ++k) {
        const std::uint32_t at = directoryEntry(font, l.key, dir, k);
        const std::uint32_t next = directoryEntry(font, l.key, dir, k + 1);
        const std::string index = std::to_string(l.firstChar + k);
        // Equal positions mean a character without data and get no line; a bad end is reported.
        // Entries 500, 500, 540 show nothing for the first and length 40 for the second.
        if (at == next || next < at || next > font.size()) {
            if (next < at || next > font.size())
                p.line("  " + index + " at " + std::to_string(at) + " (bad end)");
            continue;
        }
        p.line("  " + index + " at " + std::to_string(at) + " length " + std::to_string(next - at));
    }
    p.line("characters");
    for (std::size_t k = 0; k + 1 < dir.entries; ++k) {
        const std::uint32_t at = directoryEntry(font, l.key, dir, k);
        const std::uint32_t next = directoryEntry(font, l.key, dir, k + 1);
        // The same ranges are dropped without a second message. What remains has at < next <=
        // size, so the subspan stays inside the font.
        if (at >= next || next > font.size())
            continue;
        // A new printer per record, because head_ and the lists are not cleared after use.
        CharacterPrinter cp(p, static_cast<std::uint32_t>(l.firstChar + k), l.firstChar);
        // A fault adds a line with the character's number and the loop goes on; lines already
        // printed for the record stay.
        if (FontError e = walkCharacter(font.subspan(at, next - at), l.key, at, cp))
            p.line("  " + std::to_string(l.firstChar + k) + ": " + e.what);
    }
}

// Takes the font beside the entries, because the second byte and the tail of an entry are fetched
// from the font at e.at.
class ConstraintPrinter final : public ConstraintVisitor {
  public:
    ConstraintPrinter(Printer& p, std::span<const Byte> font) : p_(p), font_(font) {}
    void entry(const ConstraintEntry& e) override
    {
        std::string s = std::string("  ") + (e.group == 0 ? "xconstraint" : "yconstraint") + " " +
                        std::to_string(e.number) + " flags=" + hexByte(e.flags) +
                        " byte1=" + hexByte(font_[e.at + 1]);
        if (e.hasParent)
            s += " parent=" + std::to_string(e.parent);
        // Skips the two leading bytes and the parent, which are shown already. With parentLength 2
        // and length 7, restAt is 4 and three bytes go to rest=.
        const std::size_t restAt = 2 + (e.hasParent ? e.parentLength : 0);
        if (e.length > restAt)
            s += " rest=" + hex(font_.subspan(e.at + restAt, e.length - restAt));
        p_.line(s);
    }

  private:
    Printer& p_;
    std::span<const Byte> font_;
};

// Unreadable constraint counts leave out the constraint lines alone; the tracks and pairs still
// follow.
void dumpConstraintsAndPairs(Printer& p, std::span<const Byte> font, const FontLayout& l)
{
    ConstraintCounts counts;
    if (!readConstraintCounts(font, l, counts)) {
        p.line("constraints x " + std::to_string(counts.x) + " y " + std::to_string(counts.y));
        ConstraintPrinter cp(p, font);
        if (FontError e = walkConstraints(font, l, cp))
            p.line(std::string("  ") + e.what);
    }
    // Needs trackStart <= pairStart <= font size from the layout; equal positions show 0 bytes.
    p.line("tracks " + std::to_string(l.pairStart - l.trackStart) + " bytes " +
           hex(font.subspan(l.trackStart, l.pairStart - l.trackStart)));
    PairBlock block;
    if (readPairBlock(font, l, block))
        return;
    if (!block.present) {
        p.line("pairs none");
        return;
    }
    std::string head = "pairs format=" + hexByte(block.format);
    if (!(block.format & kPairWideAdjust))
        head += " value=" + std::to_string(block.value);
    p.line(head + " count " + std::to_string(block.count));
    for (std::size_t i = 0; i < block.count; ++i) {
        const KernPair k = pairAt(font, l.key, block, i);
        p.line("  pair " + std::to_string(k.first) + " " + std::to_string(k.second) + " " +
               std::to_string(k.adjust));
    }
}

} // namespace

DumpResult dumpFont(std::span<const Byte> font, bool checkOnly)
{
    DumpResult r;
    Printer p;
    FontLayout layout;
    const FontError layoutFault = readLayout(font, layout);
    if (!checkOnly && !layoutFault) {
        dumpHeader(p, font, layout);
        dumpDirectory(p, font, layout);
        dumpConstraintsAndPairs(p, font, layout);
    }
    // A layout fault stands in for the full check, so checkFont runs only on a font whose layout
    // could be read. checkOnly changes the text, not the verdict.
    const FontError fault = layoutFault ? layoutFault : checkFont(font);
    r.consistent = !fault;
    if (fault) {
        r.fault = fault.what;
        p.line("check failed at " + std::to_string(fault.at) + ": " + fault.what);
    } else {
        p.line("check ok");
    }
    r.text = std::move(p.out);
    return r;
}

} // namespace karsel::skfdump
