// Compressed outline fonts: loading and saving in sections, widening and narrowing of the
// pair, track and directory items, the outline-data scrambling and the working-memory table.
#include "fontinst/outline/OutlineFont.h"

#include <algorithm>
#include <cstring>

namespace karsel::outline {
namespace {

// Turns a font file into an OutlineFont and back. loadFont checks the format, copies the header
// body, follows its four word positions to the section headers, reserves memory, then widens the
// items and unscrambles the outline data. fontBytes reverses this using the section headers as
// they stand in the font, so after a change to pairs, tracks, directory or outline, layoutSections
// must run before saveFont. The scrambling key is derived from header bytes on both ways, so the
// header has to be in place before the outline data are processed.
constexpr std::size_t kSectionHeaderBytes = 8;
// 32-bit constants: the products must not be taken in (signed) int.
constexpr std::uint32_t kScrambleMul = 25173;
constexpr std::uint32_t kScrambleAdd = 13849;
constexpr std::uint32_t kSelectorMul = 40503;

// Needs 8 bytes: two id characters and three little-endian words. The bytes K 1 06 00 02 00 03 00
// give size 6, item size 2 and count 3. The id is not checked.
SectionHeader parseSection(std::span<const Byte> b)
{
    SectionHeader s;
    s.id = {static_cast<char>(b[0]), static_cast<char>(b[1])};
    s.size = loadLE16(b.data() + 2);
    s.itemSize = loadLE16(b.data() + 4);
    s.count = loadLE16(b.data() + 6);
    return s;
}

void putSection(ByteWriter& w, const SectionHeader& s)
{
    w.u8(static_cast<Byte>(s.id[0]));
    w.u8(static_cast<Byte>(s.id[1]));
    w.le16(s.size);
    w.le16(s.itemSize);
    w.le16(s.count);
}

std::uint32_t outlineSectionWords(const SectionHeader& s)
{
    // An O2 section has no items, so its itemSize field carries the high half of the count: 70000
    // words are stored as size 4464 and itemSize 1, and 4464 + 65536 gives 70000 again.
    if (s.is("O2"))
        return s.size | (std::uint32_t{s.itemSize} << 16);
    return s.size;
}

// Reads `out.size()` bytes at `offset` in pieces of at most 65500 bytes (report 117 when short).
bool readPieces(FontFile& file, std::uint64_t offset, std::span<Byte> out, ErrorLog& log)
{
    // A 128000-byte block is read as 65500 and then 62500 bytes. The first short piece ends the
    // loop, and an empty `out` succeeds without touching the file.
    std::size_t done = 0;
    while (done < out.size()) {
        std::size_t piece = std::min(kPieceBytes, out.size() - done);
        std::size_t got = file.readAt(offset + done, out.subspan(done, piece));
        done += std::min(got, piece);
        if (got < piece) {
            log.report(kError, 117, false, "READ ERROR. %ld bytes requested, %ld bytes read",
                       {static_cast<long long>(out.size()), static_cast<long long>(done)});
            return false;
        }
    }
    return true;
}

// Pieces are appended in order, so no offset is needed. After a failure the bytes already written
// stay in the file.
bool writePieces(FontFile& file, std::span<const Byte> data, ErrorLog& log)
{
    std::size_t done = 0;
    while (done < data.size()) {
        std::size_t piece = std::min(kPieceBytes, data.size() - done);
        std::size_t put = file.write(data.subspan(done, piece));
        done += std::min(put, piece);
        if (put < piece) {
            log.report(kError, 118, false, "WRITE ERROR. %ld bytes requested, %ld bytes written",
                       {static_cast<long long>(data.size()), static_cast<long long>(done)});
            return false;
        }
    }
    return true;
}

// Returns false so that saveFont can pass the result straight on.
bool badFormat(ErrorLog& log, int number)
{
    log.report(kError, number, false, "Incorrect font format");
    return false;
}

// Three-word items are ambiguous without the flags: with ids they hold width, 16-bit position and
// id; without ids, width and a 32-bit position. Two-word items have a 16-bit position, four-word
// items a 32-bit one. This must agree with directoryItemSize.
bool directoryPos32(std::uint16_t itemSize, std::uint16_t flags)
{
    return !(itemSize == 2 || (itemSize == 3 && (flags & flag::kIds) != 0));
}

// Widens the items of one section (already read as raw bytes) into the memory form.
void widenPairs(std::span<const Byte> raw, const SectionHeader& s, std::vector<KernPair>& out)
{
    std::size_t step = std::size_t{s.itemSize} * 2;
    for (std::size_t i = 0; i < s.count; ++i) {
        const Byte* p = raw.data() + i * step;
        KernPair k;
        // Two-word items pack both directory positions into one word, a byte each, so they reach
        // only 0 to 255. Larger items give each position a full word.
        if (s.itemSize == 2) {
            k.first = p[0];
            k.second = p[1];
            k.adjust = static_cast<std::int16_t>(loadLE16(p + 2));
        } else {
            k.first = loadLE16(p);
            k.second = loadLE16(p + 2);
            k.adjust = static_cast<std::int16_t>(loadLE16(p + 4));
        }
        out.push_back(k);
    }
}

void widenTracks(std::span<const Byte> raw, const SectionHeader& s, std::vector<KernTrack>& out)
{
    std::size_t step = std::size_t{s.itemSize} * 2;
    // Items shorter than four words leave the remaining values at 0.
    std::size_t words = std::min<std::size_t>(s.itemSize, 4);
    for (std::size_t i = 0; i < s.count; ++i) {
        KernTrack t;
        for (std::size_t w = 0; w < words; ++w)
            t.values[w] = loadLE16(raw.data() + i * step + w * 2);
        out.push_back(t);
    }
}

void widenDirectory(std::span<const Byte> raw, const SectionHeader& s, std::uint16_t flags,
                    std::vector<DirItem>& out)
{
    std::size_t step = std::size_t{s.itemSize} * 2;
    bool pos32 = directoryPos32(s.itemSize, flags);
    bool ids = (flags & flag::kIds) != 0;
    for (std::size_t i = 0; i < s.count; ++i) {
        const Byte* p = raw.data() + i * step;
        DirItem d;
        d.setWidth = loadLE16(p);
        d.position = pos32 ? loadLE32(p + 2) : loadLE16(p + 2);
        // The id follows the position, at byte 6 or 4. The size test below keeps a two-word item
        // with the ids flag set from reading into the next item; its id stays 0.
        std::size_t idAt = pos32 ? 6 : 4;
        if (ids && idAt + 2 <= step)
            d.id = loadLE16(p + idAt);
        out.push_back(d);
    }
}

} // namespace

// Stops at a NUL, at `len` or at the end of the header, so a field filled to its last byte still
// reads correctly.
std::string OutlineFont::text(std::size_t off, std::size_t len) const
{
    std::string s;
    for (std::size_t i = 0; i < len && off + i < header.size() && header[off + i] != 0; ++i)
        s += static_cast<char>(header[off + i]);
    return s;
}

// Clears the rest of the field, so no tail of a longer old text remains. A text of `len` or more
// characters is cut and gets no NUL. The caller must keep off + len within the header.
void OutlineFont::setText(std::size_t off, std::size_t len, std::string_view s)
{
    for (std::size_t i = 0; i < len; ++i)
        header[off + i] = i < s.size() ? static_cast<Byte>(s[i]) : 0;
}

bool isC1Format(std::span<const Byte> format)
{
    return format.size() >= 4 && std::memcmp(format.data(), "C1.0", 4) == 0;
}

bool isFontFormat(std::span<const Byte> format)
{
    return isC1Format(format) || (format.size() >= 3 && std::memcmp(format.data(), "C2.", 3) == 0);
}

// Sums the typeface and font name bytes, then mixes in the key selector. Changing any of these, or
// the header section size across the 286-byte limit, changes the key; saving works because
// fontBytes derives it anew.
std::uint16_t scrambleKey(const OutlineFont& font)
{
    std::uint16_t t = 0;
    for (std::size_t i = 8; i <= 11; ++i)
        t = static_cast<std::uint16_t>(t + font.header[i]);
    for (std::size_t i = 14; i <= 83; ++i)
        t = static_cast<std::uint16_t>(t + font.header[i]);
    // The selector sits at bytes 284 and 285, so it counts only when the file's header body
    // reaches 286 bytes. Otherwise 0 is used, which leaves the sum unmixed.
    bool hasSelector = !isC1Format(font.header) && font.bodyBytes() >= hdr::kWrittenSize;
    std::uint16_t s = hasSelector ? font.u16(hdr::kKeySelector) : 0;
    // The product can reach 2654364105, which fits unsigned but not signed 32-bit arithmetic. With
    // t = 1000 and s = 1 the key is 0x03E8 ^ 0x9E37 = 0x9DDF. The final | 1 makes every key odd.
    return static_cast<std::uint16_t>((t ^ static_cast<std::uint16_t>(s * kSelectorMul & 0xFFFF)) | 1);
}

// XORs the words with a sequence that depends only on the key and the word's place, never on the
// data, so the same call scrambles and unscrambles. With key 1 the first word is XORed with 1 and
// the second with 25173 + 13849 = 39022. An odd last byte is left as it is.
void scrambleOutline(std::span<Byte> data, std::uint16_t key)
{
    std::uint16_t x = key;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        storeLE16(data.data() + i, static_cast<std::uint16_t>(loadLE16(data.data() + i) ^ x));
        x = static_cast<std::uint16_t>((x * kScrambleMul + kScrambleAdd) & 0xFFFF);
    }
}

// An O2 outline is longer than a 16-bit position can address, so its items take one more word for
// the position.
std::uint16_t directoryItemSize(std::uint16_t flags, bool o2)
{
    bool ids = (flags & flag::kIds) != 0;
    if (o2)
        return ids ? 4 : 3;
    return ids ? 3 : 2;
}

void layoutSections(OutlineFont& font)
{
    font.pairSection.setId("K1");
    font.pairSection.count = static_cast<std::uint16_t>(font.pairs.size());
    // Only item size 3 survives; anything else becomes 2. Pairs that use directory positions above
    // 255 need 3 set before this call, because two-word items are written with one byte per
    // position.
    if (font.pairSection.itemSize != 3)
        font.pairSection.itemSize = 2;
    font.pairSection.size = static_cast<std::uint16_t>(font.pairSection.itemSize * font.pairSection.count);
    if (font.pairs.empty())
        font.pairSection.size = 0;

    font.trackSection.setId("T1");
    font.trackSection.count = static_cast<std::uint16_t>(font.tracks.size());
    if (font.tracks.empty())
        font.trackSection = SectionHeader{{'T', '1'}, 0, 0, 0};
    else {
        // Sizes 2 to 4 are kept as loaded, so a font with shorter track items keeps its layout.
        if (font.trackSection.itemSize < 2 || font.trackSection.itemSize > 4)
            font.trackSection.itemSize = 4;
        font.trackSection.size =
            static_cast<std::uint16_t>(font.trackSection.itemSize * font.trackSection.count);
    }

    std::uint32_t words = static_cast<std::uint32_t>(font.outlineWords());
    // The kind must be settled before the directory section below, whose item size depends on it.
    bool o2 = words > 0xFFFF;
    font.outlineSection.setId(o2 ? "O2" : "O1");
    font.outlineSection.size = static_cast<std::uint16_t>(words);
    font.outlineSection.itemSize = o2 ? static_cast<std::uint16_t>(words >> 16) : 0;
    font.outlineSection.count = 0;

    font.dirSection.setId("C1");
    font.dirSection.itemSize = directoryItemSize(font.flags(), o2);
    font.dirSection.count = static_cast<std::uint16_t>(font.directory.size());
    font.dirSection.size = static_cast<std::uint16_t>(font.dirSection.itemSize * font.dirSection.count);

    // Positions count words from the start of the file, and each section header takes 4. With a
    // header section of 143 words the pairs start at 147; ten two-word pairs then put the tracks
    // at 147 + 4 + 20 = 171. The header section size is used as found, so it must be set
    // beforehand.
    std::uint32_t pos = 4 + font.headerSection.size;
    font.setU32(hdr::kPairPos, pos);
    pos += 4 + font.pairSection.size;
    font.setU32(hdr::kTrackPos, pos);
    pos += 4 + font.trackSection.size;
    font.setU32(hdr::kDirPos, pos);
    pos += 4 + font.dirSection.size;
    font.setU32(hdr::kOutlinePos, pos);
}

// Records only the size and returns its index. A block of exactly 128000 bytes is accepted, and a
// block of 0 bytes still takes one of the 20 places.
std::optional<int> MemoryTable::tryAllocate(std::size_t bytes)
{
    if (blocks() >= kMaxBlocks || bytes > kMaxBlockBytes)
        return std::nullopt;
    blocks_.push_back(bytes);
    return blocks() - 1;
}

std::optional<int> MemoryTable::allocate(std::size_t bytes)
{
    // The sum of the live blocks stands in for an address in the report; 128000 bytes in use print
    // as 1F400.
    std::size_t at = used();
    auto block = tryAllocate(bytes);
    if (!block)
        log_.report(kError, 120, false, "Internal Memory Allocation Error. Allocating %ld bytes, at %lX",
                    {static_cast<long long>(bytes), static_cast<long long>(at)});
    return block;
}

// Blocks form a stack: releasing block 1 of three leaves only block 0, and the freed numbers are
// given out again. Releasing the same top block twice therefore fails the second time, unless
// another was allocated between.
bool MemoryTable::releaseFrom(int block)
{
    if (block < 0 || block >= blocks()) {
        if (console_)
            console_("    ***DEALLOC FAILED***\n");
        log_.report(kError, 121, false, "Internal Memory De-allocation Error at %lX",
                    {static_cast<long long>(block)});
        return false;
    }
    blocks_.resize(static_cast<std::size_t>(block));
    return true;
}

std::size_t MemoryTable::used() const
{
    std::size_t n = 0;
    for (std::size_t b : blocks_)
        n += b;
    return n;
}

std::size_t BufferFontFile::readAt(std::uint64_t offset, std::span<Byte> out)
{
    // Returning early also keeps the subtraction below from wrapping around.
    if (offset >= data_.size())
        return 0;
    std::size_t n = std::min<std::size_t>(out.size(), data_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out.data(), data_.data() + offset, n);
    return n;
}

std::size_t BufferFontFile::write(std::span<const Byte> data)
{
    std::size_t n = data.size();
    // With a limit of 10 and 8 bytes held, a write of 5 moves 2 bytes and the next one none.
    if (writeLimit_ != 0)
        n = data_.size() >= writeLimit_ ? 0 : std::min(n, writeLimit_ - data_.size());
    data_.insert(data_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::optional<OutlineFont> loadFont(FontFile& file, ErrorLog& log, MemoryTable& memory)
{
    OutlineFont font;
    Byte format[8];
    // The identifier is checked before any size from the file is used, so a file of another kind
    // gets report 114 and not a misleading read error.
    if (!readPieces(file, 8, format, log))
        return std::nullopt;
    if (!isFontFormat(format)) {
        badFormat(log, 114);
        return std::nullopt;
    }
    Byte raw[kSectionHeaderBytes];
    if (!readPieces(file, 0, raw, log))
        return std::nullopt;
    font.headerSection = parseSection(raw);
    Bytes body(font.bodyBytes());
    if (!readPieces(file, 8, body, log))
        return std::nullopt;
    // A longer body is kept whole. A shorter one is copied over the zeroed 288 bytes, so the field
    // accessors stay in range and fields absent from the file read 0.
    if (body.size() > font.header.size())
        font.header = body;
    else
        std::copy(body.begin(), body.end(), font.header.begin());
    bool c1 = isC1Format(font.header);

    const std::size_t positions[] = {hdr::kPairPos, hdr::kTrackPos, hdr::kDirPos, hdr::kOutlinePos};
    for (std::size_t off : positions)
        if (font.u32(off) > kMaxSectionPosition) {
            badFormat(log, 114);
            return std::nullopt;
        }
    // Same order as `positions`, since one index serves both arrays.
    SectionHeader* sections[] = {&font.pairSection, &font.trackSection, &font.dirSection,
                                 &font.outlineSection};
    for (int i = 0; i < 4; ++i) {
        if (!readPieces(file, std::uint64_t{font.u32(positions[i])} * 2, raw, log))
            return std::nullopt;
        *sections[i] = parseSection(raw);
    }
    // Items too small to hold their fields cannot be widened.
    if ((font.pairSection.count != 0 && font.pairSection.itemSize < 2) ||
        (font.trackSection.count != 0 && font.trackSection.itemSize < 1) ||
        (font.dirSection.count != 0 && font.dirSection.itemSize < 2)) {
        badFormat(log, 114);
        return std::nullopt;
    }

    // Taken in 64 bits because an O2 word count can fill 32 bits before it is doubled.
    std::uint64_t outlineBytes = std::uint64_t{outlineSectionWords(font.outlineSection)} * 2;
    std::uint64_t total =
        loadedFontBytes(font.pairSection.count, font.trackSection.count, font.dirSection.count, outlineBytes);
    // There is no return here: allocate refuses the same size, so an oversized font gets report
    // 119 and then 120.
    if (total > kMaxBlockBytes)
        log.report(kError, 119, false, "Insufficient memory. %ld bytes required, %ld bytes available",
                   {static_cast<long long>(total), static_cast<long long>(kMaxBlockBytes)});
    // From here on a failed load leaves its block in the table. The block number is not returned,
    // so the caller should note blocks() before loading and release from there.
    if (!memory.allocate(static_cast<std::size_t>(total)))
        return std::nullopt;

    // Items are read up to the four words that the memory form can hold; wider items (from a
    // damaged or hostile file) are read one by one, so the buffer never exceeds that size.
    auto readItems = [&](SectionHeader s, std::uint32_t pos, Bytes& out) {
        std::uint64_t at = std::uint64_t{pos} * 2 + kSectionHeaderBytes;
        std::size_t kept = std::min<std::size_t>(s.itemSize, 4) * 2;
        out.assign(std::size_t{s.count} * kept, 0);
        if (s.itemSize <= 4)
            return readPieces(file, at, out, log);
        // With six-word items, this takes the first 8 of every 12 bytes and packs them together in
        // `out`.
        for (std::size_t i = 0; i < s.count; ++i)
            if (!readPieces(file, at + i * std::uint64_t{s.itemSize} * 2,
                            std::span<Byte>(out).subspan(i * kept, kept), log))
                return false;
        return true;
    };
    // Gives the widening functions the item size of the packed buffer, so their step matches it.
    // It works on a copy; the font's own section header keeps the size from the file.
    auto kept = [](SectionHeader s) {
        s.itemSize = std::min<std::uint16_t>(s.itemSize, 4);
        return s;
    };
    Bytes items;
    if (!readItems(font.pairSection, font.u32(hdr::kPairPos), items))
        return std::nullopt;
    widenPairs(items, kept(font.pairSection), font.pairs);
    if (!readItems(font.trackSection, font.u32(hdr::kTrackPos), items))
        return std::nullopt;
    widenTracks(items, kept(font.trackSection), font.tracks);
    if (!readItems(font.dirSection, font.u32(hdr::kDirPos), items))
        return std::nullopt;
    widenDirectory(items, kept(font.dirSection), font.flags(), font.directory);

    font.outline.resize(static_cast<std::size_t>(outlineBytes));
    if (!readPieces(file, std::uint64_t{font.u32(hdr::kOutlinePos)} * 2 + kSectionHeaderBytes, font.outline,
                    log))
        return std::nullopt;
    // Must follow the header copy, which supplies the key. From here on the outline data are
    // plain.
    scrambleOutline(font.outline, scrambleKey(font));

    if (c1) {
        // An old header ends before the character count: take it from the directory.
        font.setU16(hdr::kCharCount, font.dirSection.count);
        // A C1.0 body long enough to reach these offsets may have left other data there.
        font.setU16(hdr::kFontLength, 0);
        font.setU16(hdr::kKeySelector, 0);
    }
    return font;
}

std::optional<Bytes> fontBytes(const OutlineFont& font)
{
    if (!isFontFormat(font.header))
        return std::nullopt;
    ByteWriter w;
    putSection(w, font.headerSection);
    // The memory form has 288 bytes but a generated header writes 286, so the body is cut to the
    // section size, or padded with zeros below when that size is larger.
    Bytes body(font.header.begin(), font.header.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                              font.bodyBytes(), font.header.size())));
    body.resize(font.bodyBytes(), 0);
    w.bytes(body);

    putSection(w, font.pairSection);
    for (const KernPair& k : font.pairs) {
        if (font.pairSection.itemSize == 2) {
            w.u8(static_cast<Byte>(k.first));
            w.u8(static_cast<Byte>(k.second));
        } else {
            w.le16(k.first);
            w.le16(k.second);
        }
        w.le16(static_cast<std::uint16_t>(k.adjust));
        // Pads items wider than the three words in use, so the section keeps the length its header
        // states.
        for (int i = 3; i < font.pairSection.itemSize; ++i)
            w.le16(0);
    }
    putSection(w, font.trackSection);
    for (const KernTrack& t : font.tracks)
        for (int i = 0; i < font.trackSection.itemSize; ++i)
            w.le16(i < 4 ? t.values[static_cast<std::size_t>(i)] : 0);

    putSection(w, font.dirSection);
    std::uint16_t size = font.dirSection.itemSize;
    bool pos32 = directoryPos32(size, font.flags());
    bool ids = (font.flags() & flag::kIds) != 0;
    for (const DirItem& d : font.directory) {
        w.le16(d.setWidth);
        if (pos32)
            w.le32(d.position);
        else
            w.le16(static_cast<std::uint16_t>(d.position));
        // Counts words written so far: the width plus one or two for the position. The id then
        // goes in only if the item has room, as in widenDirectory, and zeros fill the rest.
        int used = pos32 ? 3 : 2;
        if (ids && used < size) {
            w.le16(d.id);
            ++used;
        }
        for (; used < size; ++used)
            w.le16(0);
    }
    putSection(w, font.outlineSection);
    // Scrambles a copy, so the font in memory stays plain and can be saved again.
    Bytes data = font.outline;
    scrambleOutline(data, scrambleKey(font));
    w.bytes(data);
    return w.take();
}

// The whole image is built before the first write, so a wrong format identifier leaves the file
// untouched.
bool saveFont(FontFile& file, const OutlineFont& font, ErrorLog& log)
{
    auto bytes = fontBytes(font);
    if (!bytes)
        return badFormat(log, 116);
    return writePieces(file, *bytes, log);
}

} // namespace karsel::outline
