// Copies the run-time resources of a menu resource file into a new compiled menu file through
// the resource manager: the .MP file sits in slot 1 and is the current resource file; the
// .MU file is read through its directory and plain reads of its DOS file.
#include "menucomp/MpMgr.h"

#include <algorithm>
#include <array>

#include "common/Files.h"
#include "common/RscMgr.h"
#include "common/RscMgrFile.h"
#include "common/RscFormat.h"
#include "common/RscMgrTypes.h"
#include "menucomp/MpPath.h"

namespace karsel::menucomp {

namespace {

constexpr std::uint32_t kChunk = 1024;

bool statusOk() { return common::FileStatus() == common::fstatus::ok; }

// The source opened read only and attached as a menu resource file, or 0.
common::ObjHandle openSource(const common::String& source)
{
    common::FileHandle file = common::OpenFile(source, common::FileMode::read);
    if (file == common::kNoFile) return 0;
    return common::AttachResourceFile(common::kMenuFileKind, file);  // closes the file on failure
}

// Copies `length` bytes from `offset` of the source's DOS file into the resource just added.
bool copyData(common::FileHandle sourceFile, std::uint32_t offset, std::uint32_t length)
{
    common::SetFilePos(sourceFile, offset);
    if (!statusOk()) return false;
    std::array<std::uint8_t, kChunk> chunk{};
    while (length > 0) {
        const std::uint32_t n = std::min(length, kChunk);
        const std::span<std::uint8_t> part(chunk.data(), n);
        // A short read fails the copy with the status the read left: 0 when some bytes came.
        if (common::ReadBytes(sourceFile, part) < n) return false;
        common::WriteResourceData(part);
        if (!statusOk()) return false;
        length -= n;
    }
    return true;
}

// Copies every selected entry of the source in directory order; false at the first failure.
bool copyResources(common::ObjHandle source, common::ObjHandle target)
{
    const auto sourceFile =
        static_cast<common::FileHandle>(common::RscField16(source, common::rscdesc::fileHandle));
    std::uint16_t id = 0, type = 0;
    std::uint32_t offset = 0, length = 0;
    for (std::uint16_t index = 0; common::GetDirectoryEntry(source, index, id, type, offset, length); ++index) {
        if (!IsRunTimeResource(id, type)) continue;
        common::RscState().slot[1] = target;
        common::RscState().current = target;
        common::AddResource(id, type);
        if (!statusOk() || !copyData(sourceFile, offset, length)) return false;
        common::FindResource(id, type);
        if (!statusOk()) return false;
        if (index == 0xFFFF) break;
    }
    return true;
}

}  // namespace

MpResult MakeMpFile(const common::String& source, const common::String& target)
{
    const common::String mpPath = BuildMpPath(source, target);
    common::ObjHandle sourceFile = openSource(source);
    if (sourceFile == 0) return MpResult::sourceFailed;

    MpResult result = MpResult::made;
    common::ObjHandle& targetSlot = common::RscState().slot[1];
    // The new .MP is staged: an old one stays whole until the new one is, and for good after a
    // failure. A target that is the source itself is refused as a file that cannot be created.
    dos::StagedOutput staged;
    if (dos::sameHostFile(mpPath.view(), source.view())) {
        targetSlot = 0;
        common::SetFileStatus(dos::err::accessDenied);
    } else {
        targetSlot = common::StageResourceFile(common::kMenuFileKind, mpPath, staged);
    }
    if (targetSlot == 0 || !copyResources(sourceFile, targetSlot)) result = MpResult::targetFailed;

    // The status of the failure, not of the closing, is what the caller reports.
    std::uint16_t status = common::FileStatus();
    common::CloseResourceFile(sourceFile);
    const bool targetOpen = targetSlot != 0;
    common::CloseResourceFile(targetSlot);
    // Closing writes the .MP header and directory: when that fails, the file is damaged and
    // the closing is the failure to report.
    if (result == MpResult::made && targetOpen && !statusOk()) {
        result = MpResult::targetFailed;
        status = common::FileStatus();
    }
    if (result == MpResult::made) {
        if (const dos::Error e = staged.commit()) {
            result = MpResult::targetFailed;
            status = e;
        }
    }
    common::RscState().current = 0;
    common::SetFileStatus(status);
    return result;
}

}  // namespace karsel::menucomp
