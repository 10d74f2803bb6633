// The new menu file on disk: positioned reads and writes, the finish and the removal.
#include "menutool/SAMenuCloneFile.h"

#include <algorithm>

namespace karsel::menutool {

std::unique_ptr<NewMenuFile> NewMenuFile::create(std::string_view dosName)
{
    const common::FileHandle h = common::CreateFile(common::String(dosName));
    if (h == common::kNoFile) return nullptr;
    return std::unique_ptr<NewMenuFile>(new NewMenuFile(h, std::string(dosName)));
}

NewMenuFile::~NewMenuFile() { close(); }

void NewMenuFile::close()
{
    if (!open_) return;
    common::CloseFile(handle_);
    if (common::FileStatus() != common::fstatus::ok) failed_ = true;
    open_ = false;
}

bool NewMenuFile::writeAt(std::uint32_t offset, std::span<const Byte> bytes)
{
    if (!open_ || failed_) return false;
    common::SetFilePos(handle_, offset);
    if (common::FileStatus() == common::fstatus::ok) common::WriteBytes(handle_, bytes);
    if (common::FileStatus() != common::fstatus::ok) {
        failed_ = true;
        return false;
    }
    length_ = std::max<std::uint32_t>(length_, offset + static_cast<std::uint32_t>(bytes.size()));
    return true;
}

std::size_t NewMenuFile::readAt(std::uint32_t offset, std::span<Byte> out)
{
    if (!open_) return 0;
    common::SetFilePos(handle_, offset);
    if (common::FileStatus() != common::fstatus::ok) return 0;
    return common::ReadBytes(handle_, out);
}

// Overwrites the first resource of (id, type) in place, within its length: a value resource
// after its length word and no further than that word says.
bool NewMenuFile::patchResource(std::span<const common::RscEntry> directory, std::uint16_t id,
                                std::uint16_t type, std::span<const Byte> bytes, bool isValue)
{
    const std::optional<std::size_t> index = common::FindRscEntry(directory, id, type);
    if (!index) return false;
    const common::RscEntry& entry = directory[*index];
    std::uint32_t at = entry.offset;
    std::size_t room = entry.length;
    if (isValue) {
        std::array<Byte, 2> word{};
        if (room < word.size() || readAt(at, word) != word.size()) return false;
        at += 2;
        room = std::min<std::size_t>(room - 2, loadLE16(word.data()));
    }
    return writeAt(at, bytes.first(std::min(room, bytes.size())));
}

bool NewMenuFile::finish(const MenuFileHeader& header, std::span<const Byte> defaults)
{
    if (!open_ || failed_) return false;
    Bytes container(common::kRscHeaderSize);
    const bool headerRead = readAt(0, container) == container.size();
    const std::optional<common::RscHeader> rsc = common::DecodeRscHeader(container);
    bool ok = headerRead && rsc && common::RscKindAccepted(rsc->kind, kMenuFileKind);
    Bytes entries(ok ? std::size_t{rsc->entryCount} * common::kRscEntrySize : 0);
    ok = ok && readAt(rsc->directoryOffset, entries) == entries.size();
    const std::optional<std::vector<common::RscEntry>> directory =
        ok ? common::DecodeRscDirectory(entries, rsc->entryCount) : std::nullopt;
    ok = directory && patchResource(*directory, kHeaderId, kMenuRecordType, encodeHeader(header), false) &&
         patchResource(*directory, kGlobalDefaultsId, kValueType, defaults, true);
    close();
    return ok && !failed_;
}

void NewMenuFile::discard()
{
    close();
    (void)common::DeleteFile(common::String(name_));
}

}  // namespace karsel::menutool
