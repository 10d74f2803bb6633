// Reading and writing the fields of a scalable font through the font-access scrambling.
#include "fontinst/scalable/SkfFont.h"

#include <bit>

namespace karsel::scalable {

// Reads a font's blocks, and writes its packed numbers, through a 16-bit key summed from part of
// the header. readLayout must come first: it derives the key and proves that the block starts are
// in order and inside the data, which the directory, constraint and pair readers take for granted.
// The walkers read one record or table with a FontCursor and pass each piece to a visitor once it
// has been read whole. Faults are returned as a text with a position counted from the start of the
// font.
AccessKey accessKeyOf(std::span<const Byte> header)
{
    std::uint32_t sum = 0;
    for (std::size_t i = kKeyBytesAt; i < kKeyBytesEnd && i < header.size(); ++i)
        sum += header[i];
    // The sum is cut to 16 bits before the exclusive or: a sum of 0x0123 gives 0x5BE0.
    return AccessKey{static_cast<std::uint16_t>((sum & 0xFFFF) ^ 0x5AC3)};
}

std::uint32_t FontCursor::offset()
{
    // Too few bytes give 0, which is also a possible offset, so callers must ask the cursor's ok.
    const auto b = r_.bytes(3);
    return b.empty() ? 0 : loadOffset(b.data(), key_);
}

std::uint16_t FontCursor::index()
{
    const Byte first = static_cast<Byte>(r_.u8() ^ key_.low());
    if (first <= 247)
        return first;
    const Byte second = static_cast<Byte>(r_.u8() ^ key_.low());
    // First bytes 248 to 255 carry the top three bits. Unscrambled bytes 0xFA and 0xF0 give 2 *
    // 256 + 240 + 248 = 1000; the largest value is 2295.
    return static_cast<std::uint16_t>((((first & 7) << 8) | second) + 248);
}

void FontWriter::offset(std::uint32_t v)
{
    Byte b[3];
    storeOffset(b, v, key_);
    out_.bytes(b);
    // The three bytes are written even for too large a value, so later positions keep their place;
    // ok_ records that the result cannot be used.
    if (v > 0xFFFFFF)
        ok_ = false;
}

void FontWriter::index(std::uint16_t v)
{
    if (v > kMaxIndexCode) {
        ok_ = false;
        return;
    }
    if (v < 248) {
        out_.u8(static_cast<Byte>(v ^ key_.low()));
        return;
    }
    // 1000 leaves 752, written as 0xFA and 0xF0 before scrambling, the bytes that
    // FontCursor::index turns back.
    const unsigned rest = v - 248u;
    out_.u8(static_cast<Byte>((0xF8 + (rest >> 8)) ^ key_.low()));
    out_.u8(static_cast<Byte>((rest & 0xFF) ^ key_.low()));
}

void FontWriter::putOffset(std::size_t at, std::uint32_t v)
{
    Byte b[3];
    storeOffset(b, v, key_);
    out_.putBytes(at, b);
    if (v > 0xFFFFFF)
        ok_ = false;
}

FontError readLayout(std::span<const Byte> font, FontLayout& out)
{
    if (font.size() < kMinHeaderSize)
        return {"font shorter than its header", font.size()};
    const Byte* h = font.data();
    // Filled aside and copied to out only at the end, so a fault leaves the caller's layout as it
    // was.
    FontLayout l;
    l.key = accessKeyOf(font);
    l.fontSize = loadBE32(h + kFontSizeAt);
    l.minFontBuffer = loadBE32(h + kMinFontBufferAt);
    l.minCharBuffer = loadBE16(h + kMinCharBufferAt);
    l.headerSize = loadBE16(h + kHeaderSizeAt);
    l.layoutCount = loadBE16(h + kLayoutCountAt);
    l.totalChars = loadBE16(h + kTotalCharsAt);
    l.firstChar = loadBE16(h + kFirstCharAt);
    l.trackCount = loadBE16(h + kTrackCountAt);
    l.pairCount = loadBE16(h + kPairCountAt);
    l.unitsPerEm = loadBE16(h + kUnitsPerEmAt);
    if (l.headerSize < kMinHeaderSize)
        return {"header size below 420", kHeaderSizeAt};
    if (std::size_t{l.headerSize} + kPrivHeaderLength > font.size())
        return {"private header beyond the end of the font", l.headerSize};
    // A shorter header has no field of its own and takes the units per em. The private header
    // follows, so even a field cut in half is read inside the font; the next test refuses it.
    l.metricResolution =
        l.headerSize > kMetricResolutionAt ? loadBE16(h + kMetricResolutionAt) : l.unitsPerEm;
    if (l.headerSize > kMetricResolutionAt && l.headerSize < kMetricResolutionAt + 2)
        return {"header too short for its metric resolution", kHeaderSizeAt};
    const Byte* p = h + l.headerSize;
    l.directoryStart = loadOffset(p + kPrivDirectory, l.key);
    l.constraintStart = loadOffset(p + kPrivConstraints, l.key);
    l.trackStart = loadOffset(p + kPrivTracks, l.key);
    l.pairStart = loadOffset(p + kPrivPairs, l.key);
    l.charStart = loadOffset(p + kPrivCharData, l.key);
    l.fontEnd = loadOffset(p + kPrivFontEnd, l.key);
    if (l.directoryStart < l.headerSize + kPrivHeaderLength)
        return {"private header runs past the directory start", l.headerSize + kPrivDirectory};
    // Equal starts are allowed and mean an empty block. A block's length is the next start minus
    // its own, which this order keeps from wrapping below zero.
    if (l.constraintStart < l.directoryStart || l.trackStart < l.constraintStart ||
        l.pairStart < l.trackStart || l.charStart < l.pairStart || l.fontEnd < l.charStart)
        return {"block offsets out of order", l.headerSize + kPrivDirectory};
    if (l.fontEnd != l.fontSize)
        return {"font end differs from the header's font size", l.headerSize + kPrivFontEnd};
    // Together with the order above this puts every block inside the data. Bytes after the font's
    // end are accepted here.
    if (l.fontEnd > font.size())
        return {"font size beyond the end of the data", kFontSizeAt};
    out = l;
    return {};
}

FontError readDirectory(std::span<const Byte> font, const FontLayout& layout, DirectoryView& out)
{
    const std::size_t length = layout.constraintStart - layout.directoryStart;
    if (length < 1)
        return {"empty character directory", layout.directoryStart};
    DirectoryView d;
    // The format byte is not scrambled: 0 means 2-byte entries, anything else 3-byte ones. Three
    // wide entries thus take 10 bytes.
    d.wide = font[layout.directoryStart] != 0;
    d.entrySize = d.wide ? 3 : 2;
    d.firstEntryAt = layout.directoryStart + 1;
    // The second test catches a lone format byte, whose remainder 0 would pass the first.
    if ((length - 1) % d.entrySize != 0 || length - 1 < d.entrySize)
        return {"directory length is not whole entries", layout.directoryStart};
    d.entries = (length - 1) / d.entrySize;
    out = d;
    return {};
}

std::uint32_t directoryEntry(std::span<const Byte> font, AccessKey key, const DirectoryView& dir,
                             std::size_t k)
{
    const Byte* p = font.data() + dir.firstEntryAt + k * dir.entrySize;
    return dir.wide ? loadOffset(p, key) : loadWord(p, key);
}

std::size_t zoneIntervals(std::span<const std::int16_t> coordinates)
{
    // Only the first non-negative coordinate decides: {0, 4} and {-3, 0} give 2, {5, 9} gives 3
    // and an empty list 1. The result is at least 1, so callers can subtract 1.
    std::size_t n = coordinates.size();
    for (const std::int16_t c : coordinates)
        if (c >= 0)
            return c != 0 ? n + 1 : n;
    return n + 1; // no coordinate is non-negative
}

namespace {

// Reads one compound argument or component position of the given form.
std::int32_t readValue(FontCursor& c, ValueForm form)
{
    switch (form) {
    case ValueForm::Byte:
        return c.byte();
    case ValueForm::Word:
        return c.signedWord();
    case ValueForm::None:
        break;
    }
    return 0;
}

ValueForm argumentForm(unsigned code)
{
    // Codes 0 and 2 both mean a byte, unlike in component positions, where 0 is refused.
    return code == 1 ? ValueForm::Word : code == 3 ? ValueForm::None : ValueForm::Byte;
}

// Component positions: 1 a word, 2 a byte, 3 none; 0 is not a position code this reader knows.
bool positionForm(unsigned code, ValueForm& form)
{
    if (code == 0)
        return false;
    form = code == 1 ? ValueForm::Word : code == 2 ? ValueForm::Byte : ValueForm::None;
    return true;
}

FontError walkCompound(FontCursor& c, std::span<const Byte> record, std::size_t recordAt, CharacterVisitor& v)
{
    CompoundArguments a;
    a.format1 = c.byte();
    for (int i = 0; i < 3; ++i) {
        // Three two-bit codes, lowest first: 0x0D means a word, nothing, then a byte, so three
        // bytes follow.
        a.forms[i] = argumentForm((a.format1 >> (2 * i)) & 3);
        a.values[i] = readValue(c, a.forms[i]);
    }
    a.format2 = c.byte();
    for (int i = 0; i < 2; ++i) {
        // The codes sit at bits 2 and 4; the two lowest bits are not looked at here.
        a.forms[3 + i] = argumentForm((a.format2 >> (2 * (i + 1))) & 3);
        a.values[3 + i] = readValue(c, a.forms[3 + i]);
    }
    if (!c.ok())
        return {"compound arguments past the record end", recordAt + c.pos()};
    v.arguments(a);
    for (;;) {
        Component comp;
        comp.formatAt = c.pos();
        comp.format = c.byte();
        if (!c.ok())
            return {"component list not closed", recordAt + comp.formatAt};
        // The list has no count and ends at a zero format byte. This test comes before the
        // position codes, which would refuse 0.
        if (comp.format == 0)
            break;
        if (!positionForm(comp.format & 3, comp.xForm) || !positionForm((comp.format >> 2) & 3, comp.yForm))
            return {"component position code 0", recordAt + comp.formatAt};
        comp.x = readValue(c, comp.xForm);
        comp.y = readValue(c, comp.yForm);
        if (comp.format & kCompXScale)
            comp.xScale = c.word();
        if (comp.format & kCompYScale)
            comp.yScale = c.word();
        comp.indexAt = c.pos();
        comp.indexLength = (comp.format & kCompWideIndex) ? 2 : 1;
        comp.index = comp.indexLength == 2 ? c.word() : c.byte();
        if (!c.ok())
            return {"component past the record end", recordAt + comp.formatAt};
        v.component(comp);
    }
    if (c.pos() < record.size())
        v.trailer(c.pos(), record.subspan(c.pos()));
    return {};
}

FontError walkZones(FontCursor& c, std::size_t recordAt, Byte format, std::size_t xZones, std::size_t yZones,
                    CharacterVisitor& v)
{
    for (std::size_t i = 0; i < xZones + yZones; ++i) {
        Zone z;
        // All x zones stand before the y zones, with no mark between them; only the zone counts
        // tell where one group ends.
        z.group = i < xZones ? 0 : 1;
        z.at = c.pos();
        z.valueLength = (format & kCharNarrowZones) ? 1 : 2;
        z.value = z.valueLength == 1 ? c.byte() : c.word();
        z.codeAt = c.pos();
        z.number = c.index();
        z.codeLength = c.pos() - z.codeAt;
        if (!c.ok())
            return {"zone records past the record end", recordAt + z.at};
        v.zone(z);
    }
    return {};
}

FontError walkSimple(FontCursor& c, std::span<const Byte> record, std::size_t recordAt, Byte format,
                     CharacterVisitor& v)
{
    // One-byte counts reach at most 255, which is the size of the coords rows.
    const std::size_t xCount = (format & kCharXCount) ? c.byte() : 0;
    const std::size_t yCount = (format & kCharYCount) ? c.byte() : 0;
    std::int16_t coords[2][255];
    for (std::size_t i = 0; i < xCount; ++i)
        coords[0][i] = c.signedWord();
    for (std::size_t i = 0; i < yCount; ++i)
        coords[1][i] = c.signedWord();
    // Must come before the zone counts, which are derived from the coordinates and would mean
    // nothing after a failed read.
    if (!c.ok())
        return {"coordinates past the record end", recordAt + c.pos()};
    for (std::size_t i = 0; i < xCount; ++i)
        v.coordinate(0, coords[0][i]);
    for (std::size_t i = 0; i < yCount; ++i)
        v.coordinate(1, coords[1][i]);
    // Coordinates 0, 4 call for one zone, 5, 9 for two and an empty list for none.
    const std::size_t xZones = zoneIntervals({coords[0], xCount}) - 1;
    const std::size_t yZones = zoneIntervals({coords[1], yCount}) - 1;
    if (FontError e = walkZones(c, recordAt, format, xZones, yZones, v))
        return e;
    v.outline(c.pos(), record.subspan(c.pos()));
    return {};
}

} // namespace

FontError walkCharacter(std::span<const Byte> record, AccessKey key, std::size_t recordAt,
                        CharacterVisitor& v)
{
    FontCursor c(record, key);
    CharacterBasics b;
    b.identifier = c.word();
    b.setWidth = c.word();
    b.format = c.byte();
    if (b.format & kCharExtra) {
        const Byte n = c.byte();
        b.extra = c.bytes(n);
    }
    if (!c.ok())
        return {"character record too short", recordAt};
    v.basics(b);
    if (b.format & kCharCompound)
        return walkCompound(c, record, recordAt, v);
    return walkSimple(c, record, recordAt, b.format, v);
}

bool constraintFlagsValid(Byte flags)
{
    if (!(flags & 0x08))
        return false;
    if ((flags & 0x01) && !(flags & 0x02))
        return false;
    if ((flags & 0x10) && !(flags & 0x20))
        return false;
    // Refuses the two top bits together: 0xC8 fails, while 0x48 and 0x88 pass.
    return flags < 0xC0;
}

std::size_t constraintEntryLength(Byte flags)
{
    // Two bytes, the flags byte among them, plus one for each set flag except 0x40: 0x0A gives 4.
    return 2 + static_cast<std::size_t>(std::popcount(static_cast<unsigned>(flags & 0xBF)));
}

FontError readConstraintCounts(std::span<const Byte> font, const FontLayout& layout, ConstraintCounts& out)
{
    // Ending the span at the track block makes an overrun show as a failed cursor, while positions
    // still count from the font's start.
    FontCursor c(font.first(layout.trackStart), layout.key, layout.constraintStart);
    out.x = c.index();
    out.y = c.index();
    out.entriesAt = c.pos();
    if (!c.ok())
        return {"constraint counts past the table end", layout.constraintStart};
    return {};
}

FontError walkConstraints(std::span<const Byte> font, const FontLayout& layout, ConstraintVisitor& v)
{
    ConstraintCounts counts;
    if (FontError e = readConstraintCounts(font, layout, counts))
        return e;
    FontCursor c(font.first(layout.trackStart), layout.key, counts.entriesAt);
    for (int group = 0; group < 2; ++group) {
        const std::uint16_t count = group == 0 ? counts.x : counts.y;
        for (std::uint32_t i = 0; i < count; ++i) {
            ConstraintEntry e;
            e.group = group;
            e.number = static_cast<std::uint16_t>(i + 2);
            e.at = c.pos();
            e.flags = c.byte();
            if (!c.ok())
                return {"constraint entries past the table end", e.at};
            // Length and parent form are taken from the flags, so these must be valid first.
            if (!constraintFlagsValid(e.flags))
                return {"bad constraint flags", e.at};
            e.length = constraintEntryLength(e.flags);
            e.hasParent = (e.flags & 0x02) != 0;
            if (e.hasParent) {
                c.skip(1);
                e.parentLength = (e.flags & 0x01) ? 2 : 1;
                e.parent = e.parentLength == 2 ? c.word() : c.byte();
                // Numbers start at 2, so with one constraint parent 2 passes and 3 is refused.
                // After a failed read the parent means nothing, and the test after the seek
                // reports it.
                if (c.ok() && e.parent > count + 1u)
                    return {"constraint parent outside its group", e.at};
            }
            c.seek(e.at + e.length);
            if (!c.ok())
                return {"constraint entries past the table end", e.at};
            v.entry(e);
        }
    }
    if (c.pos() != layout.trackStart)
        return {"constraint table does not end at the track block", c.pos()};
    return {};
}

FontError readPairBlock(std::span<const Byte> font, const FontLayout& layout, PairBlock& out)
{
    PairBlock b;
    const std::size_t length = layout.charStart - layout.pairStart;
    b.count = layout.pairCount;
    if (length == 0) {
        if (b.count != 0)
            return {"kerning pairs counted but no pair block", kPairCountAt};
        out = b;
        return {};
    }
    FontCursor c(font.first(layout.charStart), layout.key, layout.pairStart);
    b.present = true;
    b.format = c.byte();
    if (!(b.format & kPairWideAdjust))
        b.value = c.word();
    b.pairsAt = c.pos();
    b.pairSize = ((b.format & kPairWideIndex) ? 4 : 2) + ((b.format & kPairWideAdjust) ? 2 : 1);
    // The size must match exactly: with one-byte indexes and adjustments, two pairs need 3 + 2 * 3
    // = 9 bytes.
    if (!c.ok() || std::size_t{b.count} * b.pairSize != layout.charStart - b.pairsAt)
        return {"pair block length does not match the number of pairs", layout.pairStart};
    out = b;
    return {};
}

KernPair pairAt(std::span<const Byte> font, AccessKey key, const PairBlock& block, std::size_t i)
{
    FontCursor c(font, key, block.pairsAt + i * block.pairSize);
    KernPair p;
    const bool wideIndex = (block.format & kPairWideIndex) != 0;
    p.first = wideIndex ? c.word() : c.byte();
    p.second = wideIndex ? c.word() : c.byte();
    const std::size_t adjustAt = c.pos();
    if (block.format & kPairWideAdjust)
        p.adjust = c.signedWord();
    else
        p.adjust = static_cast<std::int8_t>(c.byte());
    // Taken from the font itself, so these bytes are still scrambled while adjust is not.
    p.adjustBytes = font.subspan(adjustAt, c.pos() - adjustAt);
    return p;
}

} // namespace karsel::scalable
