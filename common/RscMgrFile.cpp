// Resource files as a whole, over the file layer and the current object heap. Descriptor
// bytes are only ever reached through a fresh dereference, and the object is locked while its
// bytes are handed to the file layer.
#include "common/RscMgrFile.h"

#include <algorithm>
#include <array>

#include "base/Bytes.h"
#include "common/DynObjUtils.h"
#include "common/RscFormat.h"
#include "common/RscMgrTypes.h"

namespace karsel::common {

namespace {
ObjHandle failAttach(FileHandle file)
{
    CloseFile(file);
    SetFileStatus(fstatus::notResource);
    return 0;
}

// Reads the directory into the object's elements; false on a short read.
bool readDirectory(ObjHandle h, FileHandle file, std::uint32_t offset, std::uint16_t bytes)
{
    SetFilePos(file, offset);
    if (FileStatus() != fstatus::ok) return false;
    Heap().Lock(h);
    const std::size_t got = ReadBytes(file, std::span<std::uint8_t>(DynObjElements(h), bytes));
    Heap().Unlock(h);
    return got == bytes;
}
}  // namespace

namespace {
// A staged new file holding the empty header, still open; kNoFile with the status of the
// failure (the staged file is then abandoned).
FileHandle stageWithHeader(std::uint16_t kind, const String& name, dos::StagedOutput& staged)
{
    FileHandle file = CreateStagedFile(name, staged);
    if (file == kNoFile) return kNoFile;
    WriteBytes(file, EncodeRscHeader(RscHeader{kRscHeaderSize, 0, kind}));
    const std::uint16_t written = FileStatus();
    if (written == fstatus::ok) return file;
    CloseFile(file);
    staged.abandon();
    SetFileStatus(written);
    return kNoFile;
}
}  // namespace

void CreateResourceFile(std::uint16_t kind, const String& name)
{
    dos::StagedOutput staged;
    FileHandle file = stageWithHeader(kind, name, staged);
    if (file == kNoFile) return;
    CloseFile(file);
    if (FileStatus() != fstatus::ok) return;
    if (const dos::Error e = staged.commit()) SetFileStatus(e);
}

ObjHandle StageResourceFile(std::uint16_t kind, const String& name, dos::StagedOutput& staged)
{
    FileHandle file = stageWithHeader(kind, name, staged);
    if (file == kNoFile) return 0;
    SetFilePos(file, 0);
    if (FileStatus() != fstatus::ok) {
        const std::uint16_t failed = FileStatus();
        CloseFile(file);
        staged.abandon();
        SetFileStatus(failed);
        return 0;
    }
    return AttachResourceFile(kind, file);
}

ObjHandle OpenResourceFile(std::uint16_t kind, const String& name)
{
    const FileHandle file = OpenFile(name, FileMode::readWriteDenyWrite);
    if (file == kNoFile) return 0;
    return AttachResourceFile(kind, file);
}

ObjHandle AttachResourceFile(std::uint16_t kind, FileHandle file)
{
    if (file == kNoFile) return 0;
    std::array<std::uint8_t, kRscHeaderSize> headerBytes{};
    if (ReadBytes(file, headerBytes) < kRscHeaderSize) return failAttach(file);
    const RscHeader header = *DecodeRscHeader(headerBytes);
    if (!RscKindAccepted(header.kind, kind)) return failAttach(file);
    ObjHandle h = NewDynObj(kRscDescriptorSize, kRscEntrySize);
    if (h == 0) return failAttach(file);
    // The object holds at most 5458 entries (its size is 16 bits); more is refused here.
    if (!ResizeDynObj(h, header.entryCount)) {
        Heap().Free(h);
        return failAttach(file);
    }
    const auto dirBytes = static_cast<std::uint16_t>(header.entryCount * kRscEntrySize);
    if (dirBytes != 0 && !readDirectory(h, file, header.directoryOffset, dirBytes)) {
        Heap().Free(h);
        return failAttach(file);
    }
    SetRscField16(h, rscdesc::fileHandle, static_cast<std::uint16_t>(file));
    std::copy(headerBytes.begin(), headerBytes.end(), DynObjHeader(h) + rscdesc::header);
    SetRscField32(h, rscdesc::position, 0);
    SetRscField32(h, rscdesc::start, 0);
    SetRscField32(h, rscdesc::end, 0);
    SetRscField16(h, rscdesc::currentIndex, kNoCurrentIndex);
    SetFileStatus(fstatus::ok);
    return h;
}

void CloseResourceFile(ObjHandle& h)
{
    if (h == 0) return;
    Heap().Lock(h);
    FileHandle file = static_cast<FileHandle>(RscField16(h, rscdesc::fileHandle));
    // The first failure of the rewrite is what the status tells at the end, so that a header
    // or directory that did not reach the disk (a full disk) is not hidden by a close that
    // went well. A file opened for reading only refuses the rewrite (93): that is no failure.
    std::uint16_t failure = fstatus::ok;
    const auto note = [&failure] {
        const std::uint16_t status = FileStatus();
        if (failure == fstatus::ok && status != fstatus::ok && status != fstatus::notForWriting) failure = status;
    };
    SetFilePos(file, 0);
    note();
    // A write after a failed seek would land over the resources: each part is written only
    // where its seek went well.
    if (FileStatus() == fstatus::ok)
        WriteBytes(file, std::span<const std::uint8_t>(DynObjHeader(h) + rscdesc::header, kRscHeaderSize));
    note();
    SetFilePos(file, RscField32(h, rscdesc::directoryOffset));
    note();
    // With no entries this is a write of no bytes, which cuts the file at the directory offset.
    const auto dirBytes = static_cast<std::size_t>(RscField16(h, rscdesc::entryCount)) * kRscEntrySize;
    if (FileStatus() == fstatus::ok) WriteBytes(file, std::span<const std::uint8_t>(DynObjElements(h), dirBytes));
    note();
    CloseFile(file);
    if (failure != fstatus::ok) SetFileStatus(failure);
    Heap().Unlock(h);
    // The handle may be given out again: no slot may keep naming the closed file. (h may be
    // one of the slots itself, so its value is taken first.)
    const ObjHandle closed = h;
    Heap().Free(h);
    RscSlots& state = RscState();
    for (ObjHandle& slot : state.slot)
        if (slot == closed) slot = 0;
    if (state.current == closed) state.current = 0;
    h = 0;
}

void AddResource(std::uint16_t id, std::uint16_t type)
{
    SetFileStatus(fstatus::notResource);
    ObjHandle h = RscState().current;
    if (h == 0) return;
    const std::uint16_t count = DynObjCount(h);
    if (count == 0xFFFF || !ResizeDynObj(h, static_cast<std::uint16_t>(count + 1))) return;
    const std::uint32_t dataOffset = RscField32(h, rscdesc::directoryOffset);
    const RscEntry entry{id, type, dataOffset, 0};
    EncodeRscEntry(entry, std::span<std::uint8_t, kRscEntrySize>(DynObjElements(h) + count * kRscEntrySize,
                                                                   kRscEntrySize));
    SetRscField16(h, rscdesc::entryCount, static_cast<std::uint16_t>(count + 1));
    SetRscField16(h, rscdesc::currentIndex, count);
    // The new resource is empty: reads and in-place writes have nothing to reach yet.
    SetRscField32(h, rscdesc::position, dataOffset);
    SetRscField32(h, rscdesc::start, dataOffset);
    SetRscField32(h, rscdesc::end, dataOffset);
    SetFilePos(static_cast<FileHandle>(RscField16(h, rscdesc::fileHandle)), dataOffset);
}

void WriteResourceData(std::span<const std::uint8_t> bytes)
{
    const ObjHandle h = RscState().current;
    const std::uint16_t index = RscField16(h, rscdesc::currentIndex);
    if (h == 0 || index == kNoCurrentIndex || index >= DynObjCount(h)) {
        SetFileStatus(fstatus::notResource);
        return;
    }
    WriteBytes(static_cast<FileHandle>(RscField16(h, rscdesc::fileHandle)), bytes);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t* entry = DynObjElements(h) + std::size_t{index} * kRscEntrySize;
    storeLE32(entry + 8, loadLE32(entry + 8) + n);
    SetRscField32(h, rscdesc::directoryOffset, RscField32(h, rscdesc::directoryOffset) + n);
}

bool GetDirectoryEntry(ObjHandle h, std::uint16_t index, std::uint16_t& id, std::uint16_t& type,
                       std::uint32_t& offset, std::uint32_t& length)
{
    if (h == 0 || index >= DynObjCount(h)) return false;
    const std::uint8_t* p = DynObjElements(h) + std::size_t{index} * kRscEntrySize;
    const RscEntry e = DecodeRscEntry(std::span<const std::uint8_t, kRscEntrySize>(p, kRscEntrySize));
    id = e.id;
    type = e.type;
    offset = e.offset;
    length = e.length;
    return true;
}

}  // namespace karsel::common
