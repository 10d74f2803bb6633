// Reading the seed menu file: opening it, tree selection, menu loading and string readers.
#include "menutool/SAMUIFile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "menutool/TextBlock.h"
#include "platform/Dos.h"

namespace karsel::menutool {

std::size_t MemorySource::readAt(std::uint64_t offset, std::span<Byte> out)
{
    ++reads_;
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
}

const BlockCache::Block& BlockCache::block(std::uint64_t start)
{
    Block* oldest = &blocks_[0];
    for (Block& b : blocks_) {
        if (b.start == start) {
            b.lastUse = ++clock_;
            return b;
        }
        if (b.lastUse < oldest->lastUse) oldest = &b;
    }
    oldest->start = start;
    oldest->size = inner_.readAt(start, oldest->data);
    oldest->lastUse = ++clock_;
    return *oldest;
}

std::size_t BlockCache::readAt(std::uint64_t offset, std::span<Byte> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        const Block& b = block(at - at % kBlockSize);
        const std::size_t within = static_cast<std::size_t>(at % kBlockSize);
        if (within >= b.size) break;  // the end of the file (or a read error) lies here
        const std::size_t n = std::min(out.size() - done, b.size - within);
        std::copy_n(b.data.begin() + static_cast<std::ptrdiff_t>(within), n, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
        if (b.size < kBlockSize && within + n >= b.size) break;
    }
    return done;
}

std::string stringInSection(std::span<const Byte> section, std::uint16_t id)
{
    if (id == 0 || id >= section.size()) return {};
    const std::size_t stored = std::min<std::size_t>(section[id], section.size() - id - 1);
    return decompressText(section.subspan(id + 1, stored), kMaxStoredString);
}

SeedMenu::SeedMenu(MenuFileSource& source, const MenuFileHeader& header, GlblDefault defaults)
    : source_(source), header_(header), defaults_(std::move(defaults))
{
}

void SeedMenu::selectTree(std::uint16_t wantedId)
{
    selected_ = 1;
    const std::size_t highest = std::min<std::size_t>(header_.treeCount, kTreeEntries - 1);
    for (std::size_t k = highest; k >= 2; --k) {
        if (header_.trees[k].treeId == wantedId) {
            selected_ = k;
            return;
        }
    }
}

LoadedMenu SeedMenu::loadMenu(std::uint16_t globalIndex)
{
    const MenuLocation at = locateMenu(globalIndex, baseMenuCount(), selected_);
    const TreeEntry& tree = header_.trees[at.entry];
    LoadedMenu menu;
    std::array<Byte, MenuRec::kSize> recBytes{};
    encodeFields(kMenuRecFields, menu.rec, recBytes);  // unread bytes keep the defaults
    (void)source_.readAt(std::uint64_t{tree.menuDirOffset} + MenuRec::kSize * at.menu, recBytes);
    menu.rec = *decodeMenuRec(recBytes);
    menu.pickCount = std::min<std::size_t>(menu.rec.pickCount, kMaxPicks);

    std::array<Byte, PickRec::kSize * kMaxPicks> pickBytes{};
    for (std::size_t i = 0; i < kMaxPicks; ++i)
        encodeFields(kPickRecFields, PickRec{}, std::span<Byte>(pickBytes).subspan(i * PickRec::kSize, PickRec::kSize));
    const std::span<Byte> wanted = std::span<Byte>(pickBytes).first(menu.pickCount * PickRec::kSize);
    (void)source_.readAt(std::uint64_t{tree.pickAreaOffset} + menu.rec.pickOffset, wanted);
    for (std::size_t i = 0; i < menu.pickCount; ++i)
        menu.picks[i] = *decodePickRec(std::span<const Byte>(pickBytes).subspan(i * PickRec::kSize, PickRec::kSize));
    return menu;
}

MenuEntry SeedMenu::loadMenuEntry(std::uint16_t m)
{
    const std::uint16_t n0 = baseMenuCount();
    const LoadedMenu loaded = loadMenu(static_cast<std::uint16_t>(n0 + m));
    MenuEntry entry;
    entry.pickCount = static_cast<std::uint16_t>(loaded.pickCount);
    entry.width = loaded.rec.width;
    for (std::size_t i = 0; i < loaded.pickCount; ++i) entry.picks[i] = pickEntryFromRecord(loaded.picks[i], n0);
    return entry;
}

std::string SeedMenu::getString(StringGroup group, std::uint16_t id)
{
    if (id == 0) return {};
    const TreeEntry& tree = header_.trees[selected_];
    const std::uint32_t offset = group == StringGroup::Names ? tree.namesOffset : tree.descriptionsOffset;
    std::array<Byte, 256> buffer{};
    const std::size_t got = source_.readAt(std::uint64_t{offset} + id, buffer);
    if (got == 0) return {};
    const std::size_t stored = std::min<std::size_t>(buffer[0], got - 1);
    return decompressText(std::span<const Byte>(buffer).subspan(1, stored), kMaxStoredString);
}

std::optional<SentenceEntry> SeedMenu::sentenceEntry(std::uint16_t k)
{
    if (k == 0 || k > header_.sentenceCount) return std::nullopt;
    std::array<Byte, SentenceEntry::kSize> bytes{};
    const std::uint64_t at = std::uint64_t{header_.sentenceTableOffset} + SentenceEntry::kSize * (k - 1u);
    if (source_.readAt(at, bytes) != bytes.size()) return std::nullopt;
    return decodeSentenceEntry(bytes);
}

std::string SeedMenu::sentenceName(std::uint16_t id)
{
    if (id == 0) return {};
    if (!sentenceNames_) {
        Bytes section(header_.sentenceNamesSize, 0);
        section.resize(source_.readAt(header_.sentenceNamesOffset, section));
        sentenceNames_ = std::move(section);
    }
    return stringInSection(*sentenceNames_, id);
}

void SeedMenu::dropCaches() { sentenceNames_.reset(); }

}  // namespace karsel::menutool

// ---- Opening a seed ------------------------------------------------------------------------

namespace karsel::menutool {
namespace {

constexpr std::size_t kContainerHeader = 8;
constexpr std::size_t kDirectoryEntry = 12;

// The file kind test for a reader that expects 0x00DA: the word itself, or any word whose
// high byte is 0xDA, 0xFE or 0xFD.
bool seedKindAccepted(std::uint16_t stored)
{
    const Byte high = static_cast<Byte>(stored >> 8);
    return stored == kSeedKind || high == 0xDA || high == 0xFE || high == 0xFD;
}

struct DirectoryEntry {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The container's directory; nothing when the source is no resource file of a seed kind.
std::optional<std::vector<DirectoryEntry>> readDirectory(MenuFileSource& source)
{
    std::array<Byte, kContainerHeader> header{};
    if (source.readAt(0, header) != header.size()) return std::nullopt;
    if (!seedKindAccepted(loadLE16(&header[6]))) return std::nullopt;
    const std::uint32_t dirOffset = loadLE32(&header[0]);
    // The directory's size is computed in 16 bits, as the resource store does.
    const std::uint16_t dirBytes = static_cast<std::uint16_t>(loadLE16(&header[4]) * kDirectoryEntry);
    Bytes dir(dirBytes, 0);
    if (dirBytes != 0 && source.readAt(dirOffset, dir) != dir.size()) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    for (std::size_t at = 0; at + kDirectoryEntry <= dir.size(); at += kDirectoryEntry)
        entries.push_back({loadLE16(&dir[at]), loadLE16(&dir[at + 2]), loadLE32(&dir[at + 4]), loadLE32(&dir[at + 8])});
    return entries;
}

// The first entry of (id, type) in directory order.
const DirectoryEntry* findEntry(const std::vector<DirectoryEntry>& directory, std::uint16_t id, std::uint16_t type)
{
    for (const DirectoryEntry& e : directory)
        if (e.id == id && e.type == type) return &e;
    return nullptr;
}

// Up to `limit` bytes of a resource after its first `skip` bytes; its own length bounds it.
Bytes readResource(MenuFileSource& source, const DirectoryEntry& e, std::size_t skip, std::size_t limit)
{
    if (e.length <= skip) return {};
    Bytes b(std::min<std::size_t>(limit, e.length - skip), 0);
    b.resize(source.readAt(std::uint64_t{e.offset} + skip, b));
    return b;
}

}  // namespace

std::optional<SeedParts> readSeedParts(MenuFileSource& source)
{
    const std::optional<std::vector<DirectoryEntry>> directory = readDirectory(source);
    if (!directory) return std::nullopt;
    const DirectoryEntry* headerEntry = findEntry(*directory, kHeaderId, kMenuRecordType);
    const DirectoryEntry* defaultsEntry = findEntry(*directory, kGlobalDefaultsId, kValueType);
    if (!headerEntry || !defaultsEntry) return std::nullopt;
    Bytes headerBytes = readResource(source, *headerEntry, 0, MenuFileHeader::kSize);
    headerBytes.resize(MenuFileHeader::kSize, 0);  // a short header resource reads as zeros
    const Bytes lengthWord = readResource(source, *defaultsEntry, 0, 2);
    if (lengthWord.size() != 2) return std::nullopt;
    SeedParts parts;
    parts.header = *decodeHeader(headerBytes);
    parts.defaults = readResource(source, *defaultsEntry, 2, loadLE16(lengthWord.data()));
    return parts;
}

// Reads of the seed's DOS file by absolute offset: one seek and one read each.
class SeedFile::Source final : public MenuFileSource {
public:
    explicit Source(dos::Handle handle) : handle_(handle) {}
    ~Source() override { close(); }

    std::size_t readAt(std::uint64_t offset, std::span<Byte> out) override
    {
        if (!open_ || offset > 0xFFFFFFFFu) return 0;
        const dos::Result<std::uint32_t> at =
            dos::seek(handle_, static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)), dos::SeekFrom::start);
        if (!at.ok()) return 0;
        const dos::Result<std::size_t> got = dos::read(handle_, out);
        return got.ok() ? got.value : 0;
    }

    void close()
    {
        if (open_) (void)dos::close(handle_);
        open_ = false;
    }

private:
    dos::Handle handle_;
    bool open_ = true;
};

std::unique_ptr<SeedFile> SeedFile::open(std::string_view dosName)
{
    const dos::Result<dos::Handle> h = dos::open(dosName, dos::access::readWrite | dos::access::denyWrite);
    if (!h.ok()) return nullptr;
    std::unique_ptr<SeedFile> file(new SeedFile);
    file->source_ = std::make_unique<Source>(h.value);
    file->cache_ = std::make_unique<BlockCache>(*file->source_);
    std::optional<SeedParts> parts = readSeedParts(*file->cache_);
    if (!parts) return nullptr;
    file->seed_ = std::make_unique<SeedMenu>(*file->cache_, parts->header, GlblDefault(parts->defaults));
    return file;
}

SeedFile::~SeedFile() { close(); }

void SeedFile::close()
{
    if (seed_) seed_->dropCaches();
    if (source_) source_->close();
}

}  // namespace karsel::menutool
