// Compressed outline fonts (GCO) and the subset fonts made from them: the font in memory, its
// loading and saving in sections, the outline-data scrambling and the working-memory table.
#pragma once

#include "base/Bytes.h"
#include "fontinst/outline/ErrorLog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::outline {

// Offsets of the font header body fields (from the start of the body, file offset 8).
namespace hdr {
inline constexpr std::size_t kFormat = 0;       // 8 bytes: "C2." ... or "C1.0"
inline constexpr std::size_t kTypeface = 8;     // 4 characters
inline constexpr std::size_t kFontName = 14;    // 70 bytes
inline constexpr std::size_t kDate = 84;        // 10 bytes
inline constexpr std::size_t kLayoutName = 94;  // 70 bytes
inline constexpr std::size_t kNotice = 164;     // 74 bytes
inline constexpr std::size_t kCreated = 238;    // 32-bit
inline constexpr std::size_t kResolution = 242; // units per em
inline constexpr std::size_t kFlags = 244;
inline constexpr std::size_t kFixed4000 = 246;
inline constexpr std::size_t kXMin = 248; // four signed 32-bit values
inline constexpr std::size_t kXMax = 252;
inline constexpr std::size_t kYMin = 256;
inline constexpr std::size_t kYMax = 260;
inline constexpr std::size_t kPairPos = 264; // four 32-bit section positions, in words
inline constexpr std::size_t kTrackPos = 268;
inline constexpr std::size_t kDirPos = 272;
inline constexpr std::size_t kOutlinePos = 276;
inline constexpr std::size_t kCharCount = 280;
inline constexpr std::size_t kFontLength = 282;
inline constexpr std::size_t kKeySelector = 284;
inline constexpr std::size_t kMemorySize = 288;  // the header body as kept in memory
inline constexpr std::size_t kWrittenSize = 286; // 143 words, what the generator writes
} // namespace hdr

// Content flags of the font header.
namespace flag {
inline constexpr std::uint16_t kXExtents = 0x0002;
inline constexpr std::uint16_t kYExtents = 0x0004;
inline constexpr std::uint16_t kPairs = 0x0010;
inline constexpr std::uint16_t kTracks = 0x0020;
inline constexpr std::uint16_t kPlaid = 0x0100;
inline constexpr std::uint16_t kHierarchy = 0x0200;
inline constexpr std::uint16_t kIds = 0x0400;
} // namespace flag

inline constexpr std::uint32_t kMaxSectionPosition = 1000000;
inline constexpr std::size_t kMaxBlockBytes = 128000;
inline constexpr int kMaxBlocks = 20;
inline constexpr std::size_t kPieceBytes = 65500;

struct SectionHeader {
    std::array<char, 2> id{0, 0};
    std::uint16_t size = 0;     // words (O2: low half of the 32-bit word count)
    std::uint16_t itemSize = 0; // words (O2: high half)
    std::uint16_t count = 0;

    [[nodiscard]] bool is(std::string_view two) const { return id[0] == two[0] && id[1] == two[1]; }
    void setId(std::string_view two) { id = {two[0], two[1]}; }
};

struct KernPair {
    std::uint16_t first = 0; // directory positions
    std::uint16_t second = 0;
    std::int16_t adjust = 0;
};

struct KernTrack {
    std::array<std::uint16_t, 4> values{};
};

struct DirItem {
    std::uint16_t setWidth = 0;
    std::uint32_t position = 0; // words from the start of the outline data
    std::uint16_t id = 0;
};

// A whole font in memory. `outline` holds the plain (unscrambled) outline data.
struct OutlineFont {
    SectionHeader headerSection;
    Bytes header = Bytes(hdr::kMemorySize, 0); // at least kMemorySize bytes
    SectionHeader pairSection, trackSection, dirSection, outlineSection;
    std::vector<KernPair> pairs;
    std::vector<KernTrack> tracks;
    std::vector<DirItem> directory;
    Bytes outline;

    [[nodiscard]] std::uint16_t u16(std::size_t off) const { return loadLE16(header.data() + off); }
    [[nodiscard]] std::uint32_t u32(std::size_t off) const { return loadLE32(header.data() + off); }
    [[nodiscard]] std::int32_t s32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
    void setU16(std::size_t off, std::uint16_t v) { storeLE16(header.data() + off, v); }
    void setU32(std::size_t off, std::uint32_t v) { storeLE32(header.data() + off, v); }
    [[nodiscard]] std::uint16_t flags() const { return u16(hdr::kFlags); }
    // A NUL-ended text field of the header.
    [[nodiscard]] std::string text(std::size_t off, std::size_t len) const;
    void setText(std::size_t off, std::size_t len, std::string_view s);
    // Bytes of the header body that the file holds (header section size in words × 2).
    [[nodiscard]] std::size_t bodyBytes() const { return std::size_t{headerSection.size} * 2; }
    [[nodiscard]] std::size_t outlineWords() const { return outline.size() / 2; }
};

// True when a format identifier (8 bytes) names a font: begins with "C2." or is "C1.0".
[[nodiscard]] bool isFontFormat(std::span<const Byte> format);
[[nodiscard]] bool isC1Format(std::span<const Byte> format);

// The outline-data scrambling; applying it twice gives the plain data back.
[[nodiscard]] std::uint16_t scrambleKey(const OutlineFont& font);
void scrambleOutline(std::span<Byte> data, std::uint16_t key);

// Sets the section headers of the pairs, tracks, directory and outline data from their
// contents (sizes, counts, O1 or O2, the directory's item size from the flags) and the four
// section positions so that the sections follow one another after the header section.
void layoutSections(OutlineFont& font);
// The directory item size for a font's flags and outline section kind.
[[nodiscard]] std::uint16_t directoryItemSize(std::uint16_t flags, bool o2);

// Working memory: at most 20 blocks of at most 128000 bytes each. Blocks here only account
// for the memory that a font or a buffer takes; the data themselves live in vectors.
class MemoryTable {
  public:
    using Console = std::function<void(std::string_view)>;
    MemoryTable(ErrorLog& log, Console console) : log_(log), console_(std::move(console)) {}

    // Returns the block number, or nothing after report 120.
    [[nodiscard]] std::optional<int> allocate(std::size_t bytes);
    // Like allocate but without a report, for callers that try smaller sizes.
    [[nodiscard]] std::optional<int> tryAllocate(std::size_t bytes);
    // Releases the block and every block allocated after it; an unknown block gets report 121.
    bool releaseFrom(int block);
    void releaseAll() { blocks_.clear(); }
    [[nodiscard]] int blocks() const { return static_cast<int>(blocks_.size()); }

  private:
    [[nodiscard]] std::size_t used() const;
    ErrorLog& log_;
    Console console_;
    std::vector<std::size_t> blocks_;
};

// An open font file. Reads are positioned; writes append. Both return the number of bytes
// moved (less than asked on a short read or write).
class FontFile {
  public:
    virtual ~FontFile() = default;
    [[nodiscard]] virtual std::size_t readAt(std::uint64_t offset, std::span<Byte> out) = 0;
    [[nodiscard]] virtual std::size_t write(std::span<const Byte> data) = 0;
};

// A font file held in memory, for tests, tools and callers that read the file whole.
class BufferFontFile : public FontFile {
  public:
    BufferFontFile() = default;
    explicit BufferFontFile(Bytes data) : data_(std::move(data)) {}
    std::size_t readAt(std::uint64_t offset, std::span<Byte> out) override;
    std::size_t write(std::span<const Byte> data) override;
    [[nodiscard]] const Bytes& data() const { return data_; }
    // Writes beyond this many bytes are short (to test write errors); 0 means no limit.
    void setWriteLimit(std::size_t limit) { writeLimit_ = limit; }

  private:
    Bytes data_;
    std::size_t writeLimit_ = 0;
};

// The memory a loaded font takes in one block: 6 bytes per kerning pair, 8 per track and per
// character, and the outline data. A font that needs more than kMaxBlockBytes cannot be loaded.
[[nodiscard]] constexpr std::uint64_t loadedFontBytes(std::uint64_t pairs, std::uint64_t tracks,
                                                      std::uint64_t characters, std::uint64_t outlineBytes)
{
    return pairs * 6 + tracks * 8 + characters * 8 + outlineBytes;
}

// Reads a whole font (reports 114, 117, 119, 120 on failure). The font's memory is taken as one
// block of `memory`, which the caller releases.
[[nodiscard]] std::optional<OutlineFont> loadFont(FontFile& file, ErrorLog& log, MemoryTable& memory);
// Writes a whole font into an empty file (reports 116, 118 on failure).
[[nodiscard]] bool saveFont(FontFile& file, const OutlineFont& font, ErrorLog& log);
// The bytes of a whole font as saveFont writes them (no reports; nothing when the format
// identifier is wrong).
[[nodiscard]] std::optional<Bytes> fontBytes(const OutlineFont& font);

} // namespace karsel::outline
