// Reading the seed menu file: opening it, tree selection, menu loading and string readers.
#include "menutool/SAMUIFile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/Files.h"
#include "common/RscFormat.h"
#include "common/RscMgr.h"
#include "common/RscMgrFile.h"
#include "common/RscMgrTypes.h"
#include "menutool/TextBlock.h"

namespace karsel::menutool {

std::size_t MemorySource::readAt(std::uint64_t offset, std::span<Byte> out)
{
    ++reads_;
    if (offset >= bytes_.size())
        return 0;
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
        if (b.lastUse < oldest->lastUse)
            oldest = &b;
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
        if (within >= b.size)
            break; // the end of the file (or a read error) lies here
        const std::size_t n = std::min(out.size() - done, b.size - within);
        std::copy_n(b.data.begin() + static_cast<std::ptrdiff_t>(within), n,
                    out.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
        if (b.size < kBlockSize && within + n >= b.size)
            break;
    }
    return done;
}

namespace {
// A stored string at the start of `bytes`: its length byte, then the compressed text, cut to
// what `bytes` holds.
std::string storedString(std::span<const Byte> bytes)
{
    if (bytes.empty())
        return {};
    const std::size_t stored = std::min<std::size_t>(bytes[0], bytes.size() - 1);
    return decompressText(bytes.subspan(1, stored), kMaxStoredString);
}
} // namespace

std::string stringInSection(std::span<const Byte> section, std::uint16_t id)
{
    if (id == 0 || id >= section.size())
        return {};
    return storedString(section.subspan(id));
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
    encodeFields(kMenuRecFields, menu.rec, recBytes); // unread bytes keep the defaults
    (void)source_.readAt(std::uint64_t{tree.menuDirOffset} + MenuRec::kSize * at.menu, recBytes);
    menu.rec = *decodeMenuRec(recBytes);
    menu.pickCount = std::min<std::size_t>(menu.rec.pickCount, kMaxPicks);

    std::array<Byte, PickRec::kSize * kMaxPicks> pickBytes{};
    for (std::size_t i = 0; i < kMaxPicks; ++i)
        encodeFields(kPickRecFields, PickRec{},
                     std::span<Byte>(pickBytes).subspan(i * PickRec::kSize, PickRec::kSize));
    const std::span<Byte> wanted = std::span<Byte>(pickBytes).first(menu.pickCount * PickRec::kSize);
    (void)source_.readAt(std::uint64_t{tree.pickAreaOffset} + menu.rec.pickOffset, wanted);
    for (std::size_t i = 0; i < menu.pickCount; ++i)
        menu.picks[i] =
            *decodePickRec(std::span<const Byte>(pickBytes).subspan(i * PickRec::kSize, PickRec::kSize));
    return menu;
}

MenuEntry SeedMenu::loadMenuEntry(std::uint16_t m)
{
    const std::uint16_t n0 = baseMenuCount();
    const LoadedMenu loaded = loadMenu(static_cast<std::uint16_t>(n0 + m));
    MenuEntry entry;
    entry.pickCount = static_cast<std::uint16_t>(loaded.pickCount);
    entry.width = loaded.rec.width;
    for (std::size_t i = 0; i < loaded.pickCount; ++i)
        entry.picks[i] = pickEntryFromRecord(loaded.picks[i], n0);
    return entry;
}

std::string SeedMenu::getString(StringGroup group, std::uint16_t id)
{
    if (id == 0)
        return {};
    const TreeEntry& tree = header_.trees[selected_];
    const std::uint32_t offset = group == StringGroup::Names ? tree.namesOffset : tree.descriptionsOffset;
    std::array<Byte, 256> buffer{};
    const std::size_t got = source_.readAt(std::uint64_t{offset} + id, buffer);
    return storedString(std::span<const Byte>(buffer).first(got));
}

std::optional<SentenceEntry> SeedMenu::sentenceEntry(std::uint16_t k)
{
    if (k == 0 || k > header_.sentenceCount)
        return std::nullopt;
    std::array<Byte, SentenceEntry::kSize> bytes{};
    const std::uint64_t at = std::uint64_t{header_.sentenceTableOffset} + SentenceEntry::kSize * (k - 1u);
    if (source_.readAt(at, bytes) != bytes.size())
        return std::nullopt;
    return decodeSentenceEntry(bytes);
}

std::string SeedMenu::sentenceName(std::uint16_t id)
{
    if (id == 0)
        return {};
    if (!sentenceNames_) {
        Bytes section(header_.sentenceNamesSize, 0);
        section.resize(source_.readAt(header_.sentenceNamesOffset, section));
        sentenceNames_ = std::move(section);
    }
    return stringInSection(*sentenceNames_, id);
}

void SeedMenu::dropCaches()
{
    sentenceNames_.reset();
}

// ---- Opening a seed ------------------------------------------------------------------------

namespace {

// The container's directory; nothing when the source is no resource file of a seed kind.
std::optional<std::vector<common::RscEntry>> readDirectory(MenuFileSource& source)
{
    std::array<Byte, common::kRscHeaderSize> headerBytes{};
    if (source.readAt(0, headerBytes) != headerBytes.size())
        return std::nullopt;
    const common::RscHeader header = *common::DecodeRscHeader(headerBytes);
    if (!common::RscKindAccepted(header.kind, common::kAnyMenuKind))
        return std::nullopt;
    // The directory's size is computed in 16 bits, as the resource store does.
    const std::uint16_t dirBytes = static_cast<std::uint16_t>(header.entryCount * common::kRscEntrySize);
    Bytes dir(dirBytes, 0);
    if (dirBytes != 0 && source.readAt(header.directoryOffset, dir) != dir.size())
        return std::nullopt;
    return common::DecodeRscDirectory(dir, dir.size() / common::kRscEntrySize);
}

// Up to `limit` bytes of a resource after its first `skip` bytes; its own length bounds it.
Bytes readResource(MenuFileSource& source, const common::RscEntry& e, std::size_t skip, std::size_t limit)
{
    if (e.length <= skip)
        return {};
    Bytes b(std::min<std::size_t>(limit, e.length - skip), 0);
    b.resize(source.readAt(std::uint64_t{e.offset} + skip, b));
    return b;
}

} // namespace

std::optional<SeedParts> readSeedParts(MenuFileSource& source)
{
    const std::optional<std::vector<common::RscEntry>> directory = readDirectory(source);
    if (!directory)
        return std::nullopt;
    const std::optional<std::size_t> headerAt = common::FindRscEntry(*directory, kHeaderId, kMenuRecordType);
    const std::optional<std::size_t> defaultsAt =
        common::FindRscEntry(*directory, kGlobalDefaultsId, kValueType);
    if (!headerAt || !defaultsAt)
        return std::nullopt;
    Bytes headerBytes = readResource(source, (*directory)[*headerAt], 0, MenuFileHeader::kSize);
    headerBytes.resize(MenuFileHeader::kSize, 0); // a short header resource reads as zeros
    const common::RscEntry& defaults = (*directory)[*defaultsAt];
    const Bytes lengthWord = readResource(source, defaults, 0, 2);
    if (lengthWord.size() != 2)
        return std::nullopt;
    SeedParts parts;
    parts.header = *decodeHeader(headerBytes);
    parts.defaults = readResource(source, defaults, 2, loadLE16(lengthWord.data()));
    return parts;
}

// The seed attached through the resource manager in resource slot 1; the menu structures
// are read by absolute offset from its file, one positioning and one read each. A read that
// fails is remembered, so that no text or menu file is made from what it left.
class SeedFile::Source final : public MenuFileSource {
  public:
    explicit Source(common::ObjHandle rscFile)
        : file_(static_cast<common::FileHandle>(common::RscField16(rscFile, common::rscdesc::fileHandle)))
    {
        common::RscState().slot[1] = rscFile;
        fileSize_ = common::FileSize(file_);
        failed_ = common::FileStatus() != common::fstatus::ok;
    }
    ~Source() override { close(); }

    std::size_t readAt(std::uint64_t offset, std::span<Byte> out) override
    {
        if (failed_ || common::RscState().slot[1] == 0 || offset > 0xFFFFFFFFu || out.empty())
            return 0;
        common::SetFilePos(file_, static_cast<std::uint32_t>(offset));
        if (common::FileStatus() != common::fstatus::ok) {
            failed_ = true;
            return 0;
        }
        const std::size_t got = common::ReadBytes(file_, out);
        noteRead(offset, out.size(), got);
        return got;
    }

    [[nodiscard]] bool failed() const override { return failed_; }

    // Header (type 9, id 0) and global defaults (value 16001) through the resource manager.
    std::optional<SeedParts> readParts()
    {
        SeedParts parts;
        Bytes header(MenuFileHeader::kSize, 0); // a short header resource reads as zeros
        common::FindResource(kHeaderId, kMenuRecordType);
        if (common::FileStatus() != common::fstatus::ok || !readResource(header))
            return std::nullopt;
        std::uint16_t length = 0;
        if (!common::GetValueLength(kGlobalDefaultsId, length))
            return std::nullopt;
        parts.defaults.assign(length, 0);
        if (!readResource(parts.defaults))
            return std::nullopt;
        parts.header = *decodeHeader(header);
        return parts;
    }

    // Closing rewrites the container header and directory, as the resource manager does.
    void close() { common::CloseResourceFile(common::RscState().slot[1]); }

  private:
    // A read of `wanted` bytes at `offset` that gave `got`: it failed when the file layer
    // reported an error, or when it came short although the file holds more bytes there.
    void noteRead(std::uint64_t offset, std::size_t wanted, std::size_t got)
    {
        const std::uint16_t status = common::FileStatus();
        if (status != common::fstatus::ok && status != common::fstatus::endOfFile)
            failed_ = true;
        if (got < wanted && offset + got < fileSize_)
            failed_ = true;
    }

    // The next bytes of the current resource into `buffer` (as many as the resource still
    // holds; the rest of the buffer is left as it is); false when the read failed.
    bool readResource(std::span<Byte> buffer)
    {
        const common::ObjHandle h = common::RscState().current;
        const std::uint32_t at = common::RscField32(h, common::rscdesc::position);
        const std::uint32_t end = common::RscField32(h, common::rscdesc::end);
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), end > at ? end - at : 0);
        noteRead(at, wanted, common::ReadResource(buffer));
        return !failed_;
    }

    common::FileHandle file_;
    std::uint32_t fileSize_ = 0;
    bool failed_ = false;
};

std::unique_ptr<SeedFile> SeedFile::open(std::string_view dosName)
{
    const common::ObjHandle rscFile = common::OpenResourceFile(kSeedKind, common::String(dosName));
    if (rscFile == 0)
        return nullptr;
    std::unique_ptr<SeedFile> file(new SeedFile);
    file->source_ = std::make_unique<Source>(rscFile);
    std::optional<SeedParts> parts = file->source_->readParts();
    if (!parts)
        return nullptr;
    file->cache_ = std::make_unique<BlockCache>(*file->source_);
    file->seed_ = std::make_unique<SeedMenu>(*file->cache_, parts->header, GlblDefault(parts->defaults));
    return file;
}

SeedFile::~SeedFile()
{
    close();
}

void SeedFile::close()
{
    if (seed_)
        seed_->dropCaches();
    if (source_)
        source_->close();
}

} // namespace karsel::menutool
