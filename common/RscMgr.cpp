// Finding resources across the slots and moving bytes inside the current resource. Limits
// are compared in 64 bits, so offsets near 4 GB cannot wrap into a wrong "inside".
#include "common/RscMgr.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/Bytes.h"
#include "common/DynObjUtils.h"
#include "common/Files.h"
#include "common/RscFormat.h"
#include "common/RscMgrTypes.h"

namespace karsel::common {

namespace {
// Selects a resource from the attached files and transfers bytes within its bounds. FindResource
// searches the slots and makeCurrent records the match in the shared state and in that file's
// descriptor, whose start, position and end fields then govern reads, writes and seeks. The file's
// own position has to move in step with the descriptor's, so both are set together. The value
// functions build on this: each finds the resource, consumes its length word and carries on from
// there.
constexpr std::size_t kMaxTransfer = 0xFFFF;

FileHandle fileOf(ObjHandle h) { return static_cast<FileHandle>(RscField16(h, rscdesc::fileHandle)); }

// How many of n bytes lie between the position and the end of the current resource.
std::size_t clampToResource(ObjHandle h, std::size_t n)
{
    const std::uint64_t position = RscField32(h, rscdesc::position);
    const std::uint64_t end = RscField32(h, rscdesc::end);
    n = std::min(n, kMaxTransfer);
    // With position 16 and end 21, a request for 10 becomes 5. At or past the end it becomes 0,
    // and the comparison keeps the unsigned subtraction from wrapping.
    if (position + n >= end) n = end > position ? static_cast<std::size_t>(end - position) : 0;
    return n;
}

std::optional<std::uint16_t> findIn(ObjHandle h, std::uint16_t id, std::uint16_t type)
{
    const std::uint16_t count = DynObjCount(h);
    const std::uint8_t* entries = DynObjElements(h);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Entries are compared in their stored byte form, id at 0 and type at 2, so the object's
        // elements need no decoding. The first match wins when a pair is repeated.
        const std::uint8_t* e = entries + std::size_t{i} * kRscEntrySize;
        if (loadLE16(e) == id && loadLE16(e + 2) == type) return i;
    }
    return std::nullopt;
}

void makeCurrent(ObjHandle h, std::uint16_t index)
{
    const std::uint8_t* e = DynObjElements(h) + std::size_t{index} * kRscEntrySize;
    const std::uint32_t offset = loadLE32(e + 4);
    const std::uint64_t end = std::uint64_t{offset} + loadLE32(e + 8);
    SetRscField16(h, rscdesc::currentIndex, index);
    SetRscField32(h, rscdesc::position, offset);
    SetRscField32(h, rscdesc::start, offset);
    // The end field has 32 bits. Offset 0xFFFFFFF0 with length 0x20 sums to 0x100000010, which is
    // capped at 0xFFFFFFFF rather than stored as 0x10, below the start.
    SetRscField32(h, rscdesc::end, static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFF)));
    SetFilePos(fileOf(h), offset);
    RscState().current = h;
}
}  // namespace

void FindResource(std::uint16_t id, std::uint16_t type)
{
    RscSlots& state = RscState();
    // The index is signed so that the countdown can pass 0 and stop.
    for (int s = 2; s >= 0; --s) {
        const ObjHandle h = state.slot[static_cast<std::size_t>(s)];
        if (h == 0) continue;
        if (const std::optional<std::uint16_t> index = findIn(h, id, type)) {
            makeCurrent(h, *index);
            return;
        }
    }
    // A miss leaves the previous resource current, so a caller has to check the status before
    // reading, or it would read from that one.
    SetFileStatus(fstatus::notResource);
}

std::size_t ReadResource(std::span<std::uint8_t> buffer)
{
    const ObjHandle h = RscState().current;
    if (h == 0) return 0;
    const std::size_t n = clampToResource(h, buffer.size());
    if (n == 0) return 0;
    const std::size_t got = ReadBytes(fileOf(h), buffer.first(n));
    // Advances by what arrived, not by what was asked for, so a short read leaves the position
    // after the last byte received.
    SetRscField32(h, rscdesc::position, RscField32(h, rscdesc::position) + static_cast<std::uint32_t>(got));
    return got;
}

std::size_t WriteResource(std::span<const std::uint8_t> bytes)
{
    const ObjHandle h = RscState().current;
    if (h == 0) return 0;
    const std::size_t n = clampToResource(h, bytes.size());
    if (n == 0) return 0;
    WriteBytes(fileOf(h), bytes.first(n));
    // Advances by the number handed to the file layer; a failure shows in the file status, not in
    // the returned count.
    SetRscField32(h, rscdesc::position, RscField32(h, rscdesc::position) + static_cast<std::uint32_t>(n));
    return n;
}

void SeekResource(std::int32_t offset)
{
    const ObjHandle h = RscState().current;
    if (h == 0 || offset < 0) return;
    const std::uint64_t target = std::uint64_t{RscField32(h, rscdesc::start)} + static_cast<std::uint32_t>(offset);
    // The end itself is refused, so in an empty resource no offset is accepted, not even 0.
    if (target >= RscField32(h, rscdesc::end)) return;
    SetFilePos(fileOf(h), static_cast<std::uint32_t>(target));
    SetRscField32(h, rscdesc::position, static_cast<std::uint32_t>(target));
}

void ReadResourceString(String& s)
{
    // One length byte plus the 255 characters it can announce at most.
    std::array<std::uint8_t, 256> stored{};
    if (ReadResource(std::span<std::uint8_t>(stored).first(1)) == 0) {
        s.clear();
        return;
    }
    // Reads all the announced characters before the string's capacity is applied, which keeps the
    // position right for whatever follows.
    const std::size_t got = ReadResource(std::span<std::uint8_t>(stored).subspan(1, stored[0]));
    s.assign(std::string_view(reinterpret_cast<const char*>(stored.data() + 1), got));
}

bool GetValueLength(std::uint16_t id, std::uint16_t& length)
{
    FindResource(id, kValueType);
    if (FileStatus() != fstatus::ok) return false;
    std::array<std::uint8_t, 2> word{};
    // A resource of 0 or 1 bytes ends up here.
    if (ReadResource(word) < word.size()) {
        // No whole length word: not a value (unless the file itself reported why).
        if (FileStatus() == fstatus::ok) SetFileStatus(fstatus::notResource);
        return false;
    }
    length = loadLE16(word.data());
    return FileStatus() == fstatus::ok;
}

bool ReadValue(std::uint16_t id, std::span<std::uint8_t> buffer)
{
    std::uint16_t length = 0;
    // GetValueLength leaves the position just after the length word, so the read below starts at
    // the value's first byte. A 5-byte value and a 3-byte buffer give 3 bytes.
    if (!GetValueLength(id, length)) return false;
    (void)ReadResource(buffer.first(std::min<std::size_t>(length, buffer.size())));
    // The status decides, not the byte count: a value cut short by the end of its resource can
    // still return true.
    return FileStatus() == fstatus::ok;
}

bool WriteValue(std::uint16_t id, std::span<const std::uint8_t> buffer)
{
    std::uint16_t length = 0;
    // The length word has only been read, so the write below starts after it and the stored length
    // stays as it was, even when fewer bytes are supplied.
    if (!GetValueLength(id, length)) return false;
    (void)WriteResource(buffer.first(std::min<std::size_t>(length, buffer.size())));
    return FileStatus() == fstatus::ok;
}

}  // namespace karsel::common
