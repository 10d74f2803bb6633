// Scalable font (SKF source fonts, SKO and SKR subset fonts) layout: the big-endian header, the
// private header's offsets, the character directory, character records, the constraint table
// and the kerning blocks, all read and written through the font-access scrambling.
#pragma once

#include "base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace karsel::scalable {

// Big-endian header fields.
inline constexpr std::size_t kFormatIdAt = 0;       // 8 bytes; 4-5 are CR LF, 6-7 zero
inline constexpr std::size_t kFontSizeAt = 8;       // 32-bit
inline constexpr std::size_t kMinFontBufferAt = 12; // 32-bit: start of the character data
inline constexpr std::size_t kMinCharBufferAt = 16; // 16-bit
inline constexpr std::size_t kHeaderSizeAt = 18;    // 16-bit: the private header starts here
inline constexpr std::size_t kKeyBytesAt = 20;      // bytes 20..93 give the access key
inline constexpr std::size_t kKeyBytesEnd = 94;
inline constexpr std::size_t kDateAt = 94; // 10 bytes "05 Jun 92" and a NUL
inline constexpr std::size_t kDateLength = 10;
inline constexpr std::size_t kLayoutNameAt = 104; // 70 bytes
inline constexpr std::size_t kLayoutNameLength = 70;
inline constexpr std::size_t kLabelLength = 65;         // the set's label fills 104..168
inline constexpr std::size_t kVendorIdAt = 170;         // 2 characters
inline constexpr std::size_t kCharSetIdAt = 172;        // 2 characters
inline constexpr std::size_t kLayoutCountAt = 252;      // 16-bit
inline constexpr std::size_t kTotalCharsAt = 254;       // 16-bit
inline constexpr std::size_t kFirstCharAt = 256;        // 16-bit
inline constexpr std::size_t kTrackCountAt = 258;       // 16-bit
inline constexpr std::size_t kPairCountAt = 260;        // 16-bit
inline constexpr std::size_t kUnitsPerEmAt = 330;       // 16-bit
inline constexpr std::size_t kMetricResolutionAt = 420; // 16-bit, only when the header is longer
inline constexpr std::size_t kMinHeaderSize = 420;

// The header's numbers as a table, for inspectors: name, offset and width (2 or 4 bytes).
struct HeaderNumber {
    const char* name;
    std::size_t at;
    std::size_t width;
};
inline constexpr HeaderNumber kHeaderNumbers[] = {
    {"font-size", kFontSizeAt, 4},
    {"min-font-buffer", kMinFontBufferAt, 4},
    {"min-char-buffer", kMinCharBufferAt, 2},
    {"header-size", kHeaderSizeAt, 2},
    {"layout-count", kLayoutCountAt, 2},
    {"total", kTotalCharsAt, 2},
    {"first", kFirstCharAt, 2},
    {"track-count", kTrackCountAt, 2},
    {"pair-count", kPairCountAt, 2},
    {"units-per-em", kUnitsPerEmAt, 2},
};

// Private header: 3-byte offsets at these positions after the header.
inline constexpr std::size_t kPrivDirectory = 6;
inline constexpr std::size_t kPrivConstraints = 9;
inline constexpr std::size_t kPrivTracks = 12;
inline constexpr std::size_t kPrivPairs = 15;
inline constexpr std::size_t kPrivCharData = 18;
inline constexpr std::size_t kPrivFontEnd = 21;
inline constexpr std::size_t kPrivHeaderLength = 24;

// Character record format bits.
inline constexpr Byte kCharCompound = 0x01;
inline constexpr Byte kCharExtra = 0x02;
inline constexpr Byte kCharXCount = 0x04;
inline constexpr Byte kCharYCount = 0x08;
inline constexpr Byte kCharNarrowZones = 0x10; // one byte (not two) ahead of each zone index

// Component format bits.
inline constexpr Byte kCompXScale = 0x10;
inline constexpr Byte kCompYScale = 0x20;
inline constexpr Byte kCompWideIndex = 0x40;

// Kerning pair block format bits.
inline constexpr Byte kPairWideAdjust = 0x01;
inline constexpr Byte kPairWideIndex = 0x02;

// Largest value of the 1-or-2-byte index coding.
inline constexpr std::uint16_t kMaxIndexCode = 2295;

// The font-access key: the 16-bit sum of header bytes 20 to 93, XOR 0x5AC3.
struct AccessKey {
    std::uint16_t value = 0;
    [[nodiscard]] Byte low() const { return static_cast<Byte>(value); }
    [[nodiscard]] Byte high() const { return static_cast<Byte>(value >> 8); }
};

// The key of a font whose first 94 bytes are `header` (shorter input gives the key of the
// bytes present).
[[nodiscard]] AccessKey accessKeyOf(std::span<const Byte> header);

// Scrambled 16-bit value: low byte first, XOR the key.
[[nodiscard]] inline std::uint16_t loadWord(const Byte* p, AccessKey k)
{
    return static_cast<std::uint16_t>(loadLE16(p) ^ k.value);
}
inline void storeWord(Byte* p, std::uint16_t v, AccessKey k)
{
    storeLE16(p, static_cast<std::uint16_t>(v ^ k.value));
}

// Scrambled 3-byte offset: stored middle ^ key low, high (plain), low ^ key high.
[[nodiscard]] inline std::uint32_t loadOffset(const Byte* p, AccessKey k)
{
    const std::uint32_t middle = p[0] ^ k.low();
    const std::uint32_t low = p[2] ^ k.high();
    return (static_cast<std::uint32_t>(p[1]) << 16) | (middle << 8) | low;
}
inline void storeOffset(Byte* p, std::uint32_t v, AccessKey k)
{
    p[0] = static_cast<Byte>((v >> 8) ^ k.low());
    p[1] = static_cast<Byte>(v >> 16);
    p[2] = static_cast<Byte>(v ^ k.high());
}

// What went wrong in a font and where (a fixed text, so reporting takes no memory).
struct FontError {
    const char* what = nullptr;
    std::size_t at = 0;
    explicit operator bool() const { return what != nullptr; }
};

// Reads scrambled fields from font bytes; a read past the end fails, sticky.
class FontCursor {
  public:
    FontCursor(std::span<const Byte> data, AccessKey key, std::size_t pos = 0) : r_(data), key_(key)
    {
        r_.seek(pos);
    }

    [[nodiscard]] bool ok() const { return r_.ok(); }
    [[nodiscard]] std::size_t pos() const { return r_.pos(); }
    void seek(std::size_t pos) { r_.seek(pos); }
    void skip(std::size_t n) { r_.skip(n); }

    Byte byte() { return r_.u8(); }
    std::uint16_t word() { return static_cast<std::uint16_t>(r_.le16() ^ key_.value); }
    std::int16_t signedWord() { return static_cast<std::int16_t>(word()); }
    std::uint32_t offset();
    std::uint16_t index();
    std::span<const Byte> bytes(std::size_t n) { return r_.bytes(n); }

  private:
    ByteReader r_;
    AccessKey key_;
};

// Appends scrambled fields to a byte writer, and patches them in place.
class FontWriter {
  public:
    FontWriter(ByteWriter& out, AccessKey key) : out_(out), key_(key) {}

    [[nodiscard]] std::size_t pos() const { return out_.size(); }
    [[nodiscard]] bool ok() const { return out_.ok() && ok_; }

    void byte(Byte v) { out_.u8(v); }
    void word(std::uint16_t v) { out_.le16(static_cast<std::uint16_t>(v ^ key_.value)); }
    void offset(std::uint32_t v);
    // A value above 2295 cannot be coded: the writer fails (sticky) and writes nothing.
    void index(std::uint16_t v);
    void bytes(std::span<const Byte> b) { out_.bytes(b); }
    void zeros(std::size_t n) { out_.zeros(n); }

    void putWord(std::size_t at, std::uint16_t v)
    {
        out_.putLE16(at, static_cast<std::uint16_t>(v ^ key_.value));
    }
    void putOffset(std::size_t at, std::uint32_t v);

  private:
    ByteWriter& out_;
    AccessKey key_;
    bool ok_ = true;
};

// The header numbers and block offsets of a font.
struct FontLayout {
    AccessKey key;
    std::uint32_t fontSize = 0;
    std::uint32_t minFontBuffer = 0;
    std::uint16_t minCharBuffer = 0;
    std::uint16_t headerSize = 0;
    std::uint16_t layoutCount = 0;
    std::uint16_t totalChars = 0;
    std::uint16_t firstChar = 0;
    std::uint16_t trackCount = 0;
    std::uint16_t pairCount = 0;
    std::uint16_t unitsPerEm = 0;
    std::uint16_t metricResolution = 0; // equals unitsPerEm when the header has no such field
    std::uint32_t directoryStart = 0;
    std::uint32_t constraintStart = 0;
    std::uint32_t trackStart = 0;
    std::uint32_t pairStart = 0;
    std::uint32_t charStart = 0;
    std::uint32_t fontEnd = 0;
};

// Reads the header and the private header. Fails unless the header is at least 420 bytes, the
// private header lies inside the header block, the block offsets are in order, and the end of
// the font equals the header's font size and lies within `font`.
[[nodiscard]] FontError readLayout(std::span<const Byte> font, FontLayout& out);

// The character directory: a format byte, then `entries` offsets (the last is the closing one).
struct DirectoryView {
    bool wide = true; // 3-byte entries
    std::size_t entrySize = 3;
    std::size_t entries = 0;
    std::size_t firstEntryAt = 0;
};

// Reads the directory's shape; its length must be the format byte and whole entries.
[[nodiscard]] FontError readDirectory(std::span<const Byte> font, const FontLayout& layout,
                                      DirectoryView& out);
// Entry k (k < entries); the caller has read the view from the same font.
[[nodiscard]] std::uint32_t directoryEntry(std::span<const Byte> font, AccessKey key,
                                           const DirectoryView& dir, std::size_t k);

// The fields of a character record, handed to a visitor in record order. Positions are
// offsets within the record.
struct CharacterBasics {
    std::uint16_t identifier = 0;
    std::uint16_t setWidth = 0;
    Byte format = 0;
    std::span<const Byte> extra;
};

enum class ValueForm : std::uint8_t { None, Byte, Word };

struct CompoundArguments {
    Byte format1 = 0;
    Byte format2 = 0;
    ValueForm forms[5] = {};
    std::int32_t values[5] = {}; // bytes are shown unsigned, words signed
};

struct Component {
    std::size_t formatAt = 0;
    Byte format = 0;
    ValueForm xForm = ValueForm::None;
    ValueForm yForm = ValueForm::None;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t xScale = 0;
    std::uint16_t yScale = 0;
    std::size_t indexAt = 0;
    std::size_t indexLength = 0;
    std::uint16_t index = 0; // relative to the font's first character index
};

struct Zone {
    int group = 0; // 0 X, 1 Y
    std::size_t at = 0;
    std::size_t valueLength = 0; // 1 or 2
    std::uint16_t value = 0;
    std::size_t codeAt = 0;
    std::size_t codeLength = 0;
    std::uint16_t number = 0; // constraint number within the group
};

class CharacterVisitor {
  public:
    virtual ~CharacterVisitor() = default;
    virtual void basics(const CharacterBasics&) {}
    virtual void arguments(const CompoundArguments&) {}
    virtual void component(const Component&) {}
    // Bytes after a compound's closing component byte (kept as they are).
    virtual void trailer(std::size_t /*at*/, std::span<const Byte>) {}
    virtual void coordinate(int /*group*/, std::int16_t /*value*/) {}
    virtual void zone(const Zone&) {}
    virtual void outline(std::size_t /*at*/, std::span<const Byte>) {}
};

// Walks one character record (`record` is exactly its bytes; `recordAt` its offset in the font,
// used for error positions). Fails on a short record and on a component position code 0.
[[nodiscard]] FontError walkCharacter(std::span<const Byte> record, AccessKey key, std::size_t recordAt,
                                      CharacterVisitor& visitor);

// Number of zone intervals of one group of coordinates.
[[nodiscard]] std::size_t zoneIntervals(std::span<const std::int16_t> coordinates);

// Constraint table.
struct ConstraintCounts {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::size_t entriesAt = 0;
};

struct ConstraintEntry {
    int group = 0;            // 0 X, 1 Y
    std::uint16_t number = 0; // from 2 within its group
    std::size_t at = 0;       // offset in the font
    std::size_t length = 0;
    Byte flags = 0;
    bool hasParent = false;
    std::uint16_t parent = 0;
    std::size_t parentLength = 0; // 1 or 2; the parent follows the entry's byte 1
};

[[nodiscard]] bool constraintFlagsValid(Byte flags);
// 2 bytes plus one for each of the flags bits 0, 1, 2, 3, 4, 5 and 7.
[[nodiscard]] std::size_t constraintEntryLength(Byte flags);

class ConstraintVisitor {
  public:
    virtual ~ConstraintVisitor() = default;
    virtual void entry(const ConstraintEntry&) = 0;
};

[[nodiscard]] FontError readConstraintCounts(std::span<const Byte> font, const FontLayout& layout,
                                             ConstraintCounts& out);
// Walks every entry, X group first. Fails on a bad flags byte, a parent outside its group and a
// table that does not end exactly where the track block begins.
[[nodiscard]] FontError walkConstraints(std::span<const Byte> font, const FontLayout& layout,
                                        ConstraintVisitor& visitor);

// Kerning pair block.
struct PairBlock {
    bool present = false; // false: the block is empty (no format byte)
    Byte format = 0;
    std::uint16_t value = 0; // the 16-bit value of the one-byte adjustment form
    std::size_t pairsAt = 0;
    std::size_t pairSize = 0;
    std::uint16_t count = 0;
};

struct KernPair {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::int32_t adjust = 0;
    std::span<const Byte> adjustBytes; // as stored
};

// Reads the pair block's shape; its length must hold exactly the header's number of pairs.
[[nodiscard]] FontError readPairBlock(std::span<const Byte> font, const FontLayout& layout, PairBlock& out);
[[nodiscard]] KernPair pairAt(std::span<const Byte> font, AccessKey key, const PairBlock& block,
                              std::size_t i);

} // namespace karsel::scalable
