// The new menu file: its bytes in memory, the write of them, the finish and the removal.
#include "menutool/SAMenuCloneFile.h"

#include "common/RscMgr.h"
#include "common/RscMgrFile.h"
#include "common/RscMgrTypes.h"

namespace karsel::menutool {

std::unique_ptr<NewMenuFile> NewMenuFile::create(std::string_view dosName)
{
    dos::StagedOutput staged;
    const common::FileHandle h = common::CreateStagedFile(common::String(dosName), staged);
    if (h == common::kNoFile) return nullptr;
    return std::unique_ptr<NewMenuFile>(new NewMenuFile(h, std::move(staged)));
}

NewMenuFile::~NewMenuFile() { close(); }

void NewMenuFile::close()
{
    if (!open_) return;
    common::CloseFile(handle_);
    open_ = false;
}

bool NewMenuFile::writeAt(std::uint32_t offset, std::span<const Byte> bytes)
{
    // A file past 4 GB cannot be addressed by the 32-bit offsets of its header.
    if (!open_ || std::uint64_t{offset} + bytes.size() > 0xFFFFFFFFu) return false;
    return image_.writeAt(offset, bytes);
}

std::size_t NewMenuFile::readAt(std::uint32_t offset, std::span<Byte> out)
{
    return open_ ? image_.readAt(offset, out) : 0;
}

// The bytes put together so far, from offset 0 of the (empty) staged file.
bool NewMenuFile::writeImage()
{
    common::SetFilePos(handle_, 0);
    if (common::FileStatus() != common::fstatus::ok) return false;
    if (image_.bytes().empty()) return true;  // a write of no bytes would cut the file
    common::WriteBytes(handle_, image_.bytes());
    return common::FileStatus() == common::fstatus::ok;
}

// The finish through the resource manager: the new file is attached in slot 1 while slot 0 is
// emptied, so that the header and defaults found are the new file's; both slots get their
// former files back afterwards, so the seed stays registered.
bool NewMenuFile::finish(const MenuFileHeader& header, std::span<const Byte> defaults)
{
    if (!open_ || !writeImage()) return false;
    common::SetFilePos(handle_, 0);
    if (common::FileStatus() != common::fstatus::ok) return false;
    common::RscSlots& slots = common::RscState();
    const common::ObjHandle savedSlot0 = slots.slot[0];
    const common::ObjHandle savedSlot1 = slots.slot[1];
    open_ = false;  // from here on the resource manager owns (and on failure closes) the file
    const common::ObjHandle attached = common::AttachResourceFile(kMenuFileKind, handle_);
    bool ok = attached != 0;
    if (ok) {
        slots.slot[0] = 0;
        slots.slot[1] = attached;
        const Bytes headerBytes = encodeHeader(header);
        common::FindResource(kHeaderId, kMenuRecordType);
        ok = common::FileStatus() == common::fstatus::ok && common::WriteResource(headerBytes) == headerBytes.size() &&
             common::FileStatus() == common::fstatus::ok;
        ok = ok && common::WriteValue(kGlobalDefaultsId, defaults) && common::FileStatus() == common::fstatus::ok;
        common::CloseResourceFile(slots.slot[1]);
        ok = ok && common::FileStatus() == common::fstatus::ok;
    }
    slots.slot[0] = savedSlot0;
    slots.slot[1] = savedSlot1;
    return ok && staged_.commit() == dos::err::none;
}

void NewMenuFile::discard()
{
    close();
    staged_.abandon();
}

}  // namespace karsel::menutool
