// Arbitrary bytes as a resource file: written to a temporary file, attached (over either
// heap, the first byte decides), then finds, reads, seeks, strings and values driven by the
// file's own bytes, and a close. Nothing may crash or read outside the file's bytes.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "common/Files.h"
#include "common/NonMovingHeap.h"
#include "common/RelocatingHeap.h"
#include "common/RscFormat.h"
#include "common/RscMgr.h"
#include "common/RscMgrFile.h"
#include "common/RscMgrTypes.h"

using namespace karsel::common;

namespace {
void exercise(const uint8_t* data, size_t size)
{
    RscSlots& state = RscState();
    // Ids and types to look for: the directory's own pairs (from the input) and a few more.
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        const std::uint16_t id = static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8));
        const std::uint16_t type = static_cast<std::uint16_t>(data[i + 2] | (data[i + 3] << 8));
        FindResource(id, type);
        std::array<std::uint8_t, 300> buffer{};
        (void)ReadResource(std::span<std::uint8_t>(buffer).first(data[i] % 300));
        SeekResource(static_cast<std::int32_t>(data[i + 1]) - 8);
        String s(data[i + 2] % 40);
        ReadResourceString(s);
        if (s.length() > s.capacity()) std::abort();
        std::uint16_t length = 0;
        (void)GetValueLength(id, length);
        (void)ReadValue(id, buffer);
    }
    std::uint16_t id = 0, type = 0;
    std::uint32_t offset = 0, length = 0;
    for (std::uint16_t i = 0; GetDirectoryEntry(state.slot[1], i, id, type, offset, length); ++i) {
        FindResource(id, type);
        std::array<std::uint8_t, 64> buffer{};
        (void)ReadResource(buffer);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        FilesInit();
        started = true;
    }
    static NonMovingHeap nonMoving;
    static RelocatingHeap relocating(256 * 1024);
    ObjHeap& previous = SelectHeap(size > 0 && (data[0] & 1) ? static_cast<ObjHeap&>(relocating) : nonMoving);

    String name;
    FileHandle file = CreateTempFile(name);
    if (file == kNoFile) std::abort();
    WriteBytes(file, std::span<const std::uint8_t>(data, size));
    SetFilePos(file, 0);
    RscSlots& state = RscState();
    state = RscSlots{};
    // Read only, so that the close cannot change the bytes: the file is compared afterwards.
    CloseFile(file);
    state.slot[1] = AttachResourceFile(kAnyMenuKind, OpenFile(name, FileMode::read));
    if (state.slot[1] != 0) exercise(data, size);
    CloseResourceFile(state.slot[1]);
    state = RscSlots{};

    file = OpenFile(name, FileMode::read);
    std::array<std::uint8_t, 4096> back{};
    const std::size_t got = ReadBytes(file, back);
    if (size <= back.size() && (got != size || !std::equal(back.begin(), back.begin() + static_cast<long>(got), data)))
        std::abort();
    CloseFile(file);
    (void)DeleteFile(name);
    SelectHeap(previous);
    return 0;
}
