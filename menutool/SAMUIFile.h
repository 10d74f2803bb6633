// The seed menu file as NewMUKS reads it: its header and global defaults, the selected tree,
// menus loaded one at a time, pick strings read on demand and the sentence names section held
// in memory once it is first needed. Everything reads through a MenuFileSource, so the same
// code serves the seed on disk and a menu file image in memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "menutool/GlblDefault.h"
#include "menutool/MenuUITypes.h"

namespace karsel::menutool {

// Random access to the bytes of a menu file by absolute offset.
class MenuFileSource {
  public:
    virtual ~MenuFileSource() = default;
    // Copies up to out.size() bytes from `offset` into out and gives the number copied (fewer
    // at the end of the file or on a read error).
    [[nodiscard]] virtual std::size_t readAt(std::uint64_t offset, std::span<Byte> out) = 0;
    // True once a read has failed (the file layer reported an error, or a read came short
    // where the file holds more bytes); the bytes that read gave are not to be trusted, nor
    // anything made from them. A short read at the end of the file is no failure.
    [[nodiscard]] virtual bool failed() const { return false; }
};

// A menu file image in memory (tests, fuzzing, tools). The bytes must outlive the source.
class MemorySource final : public MenuFileSource {
  public:
    explicit MemorySource(std::span<const Byte> bytes) : bytes_(bytes) {}
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<Byte> out) override;
    [[nodiscard]] std::size_t reads() const { return reads_; }

  private:
    std::span<const Byte> bytes_;
    std::size_t reads_ = 0;
};

// A few blocks of a slower source kept in memory, the way DOS keeps disk buffers: the
// seed's many small reads (a string, one sentence entry per probe) then cost no file access
// each. Memory use is fixed; the seed is open deny-write, so the blocks cannot go stale.
class BlockCache final : public MenuFileSource {
  public:
    static constexpr std::size_t kBlockSize = 4096;
    static constexpr std::size_t kBlocks = 8;
    explicit BlockCache(MenuFileSource& inner) : inner_(inner) {}
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<Byte> out) override;
    [[nodiscard]] bool failed() const override { return inner_.failed(); }

  private:
    struct Block {
        std::uint64_t start = ~std::uint64_t{0};
        std::size_t size = 0;
        std::uint64_t lastUse = 0;
        std::array<Byte, kBlockSize> data{};
    };
    const Block& block(std::uint64_t start);

    MenuFileSource& inner_;
    std::array<Block, kBlocks> blocks_{};
    std::uint64_t clock_ = 0;
};

enum class StringGroup { Names = 0, Descriptions = 1 };

// One menu as stored: its record and its first (at most 16) pick records.
struct LoadedMenu {
    MenuRec rec;
    std::array<PickRec, kMaxPicks> picks{};
    std::size_t pickCount = 0; // picks read: the record's count, at most 16
};

class SeedMenu {
  public:
    // The source must outlive the seed. Entry 1 is selected until selectTree is called.
    SeedMenu(MenuFileSource& source, const MenuFileHeader& header, GlblDefault defaults);

    // Selects the tree: the highest-numbered entry from the tree count down to 2 whose id is
    // `wantedId`, else entry 1.
    void selectTree(std::uint16_t wantedId = kWantedTreeId);
    // Makes entry k (at most 8) the selected one, for inspectors that list every entry.
    void selectEntry(std::size_t k) { selected_ = std::min(k, kTreeEntries - 1); }
    [[nodiscard]] std::size_t selectedEntry() const { return selected_; }
    [[nodiscard]] std::uint16_t baseMenuCount() const { return header_.trees[0].menuCount; }
    [[nodiscard]] const TreeEntry& selectedTree() const { return header_.trees[selected_]; }
    [[nodiscard]] const MenuFileHeader& header() const { return header_; }
    [[nodiscard]] const GlblDefault& defaults() const { return defaults_; }
    [[nodiscard]] MenuFileSource& source() { return source_; }
    // True once a read of the seed has failed: what was read since cannot be trusted.
    [[nodiscard]] bool readFailed() const { return source_.failed(); }

    // Menu of the given global index. Unread bytes (a short read) stay at their defaults.
    [[nodiscard]] LoadedMenu loadMenu(std::uint16_t globalIndex);
    // Menu m of the selected tree in its in-memory form.
    [[nodiscard]] MenuEntry loadMenuEntry(std::uint16_t m);

    // String `id` of a group of the selected tree, decompressed (id 0: empty, no read).
    [[nodiscard]] std::string getString(StringGroup group, std::uint16_t id);

    // Entry k (1-based) of the sentence table, read from the file; nothing when it cannot be
    // read whole.
    [[nodiscard]] std::optional<SentenceEntry> sentenceEntry(std::uint16_t k);
    [[nodiscard]] std::uint16_t sentenceCount() const { return header_.sentenceCount; }
    // Sentence name `id` from the sentence names section (read whole on first use).
    [[nodiscard]] std::string sentenceName(std::uint16_t id);

    // Drops the in-memory copy of the sentence names section.
    void dropCaches();

  private:
    MenuFileSource& source_;
    MenuFileHeader header_;
    GlblDefault defaults_;
    std::size_t selected_ = 1;
    std::optional<Bytes> sentenceNames_;
};

// A stored string at `id` of a section image: length byte then compressed bytes, cut to what
// the image holds; the text at most 255 characters.
[[nodiscard]] std::string stringInSection(std::span<const Byte> section, std::uint16_t id);

// What opening a seed reads: the menu file header and the global defaults record.
struct SeedParts {
    MenuFileHeader header;
    Bytes defaults;
};

// Reads the resource container of a seed (kind 0x00DA or one that passes for it) and its
// header (type 9, id 0) and global defaults (value 16001); nothing when any of them is missing.
[[nodiscard]] std::optional<SeedParts> readSeedParts(MenuFileSource& source);

// The seed opened from a file: open read/write with others denied writing, attached as a
// resource file of kind 0x00DA, its header (type 9, id 0) and global defaults (value 16001)
// read. The tree is not yet selected.
class SeedFile {
  public:
    // Nothing when the file cannot be opened read/write, is not a resource file of an
    // accepted kind, or lacks the header or the global defaults.
    [[nodiscard]] static std::unique_ptr<SeedFile> open(std::string_view dosName);
    ~SeedFile();
    SeedFile(const SeedFile&) = delete;
    SeedFile& operator=(const SeedFile&) = delete;

    [[nodiscard]] SeedMenu& seed() { return *seed_; }
    // Drops the caches and closes the file; also done by the destructor.
    void close();

  private:
    class Source;
    SeedFile() = default;
    std::unique_ptr<Source> source_;
    std::unique_ptr<BlockCache> cache_;
    std::unique_ptr<SeedMenu> seed_;
};

} // namespace karsel::menutool
