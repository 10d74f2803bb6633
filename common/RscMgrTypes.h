// The resource manager's shared state: three resource slots and the current resource file,
// each an object handle of an attached resource file (0 = none), and the layout of the 24-byte
// resource descriptor at the head of every attached file's dynamic object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/ObjHeap.h"

namespace karsel::common {

inline constexpr std::uint16_t kRscDescriptorSize = 24;
inline constexpr std::uint16_t kNoCurrentIndex = 0xFFFF;

// Byte offsets of the descriptor fields. Bytes 2 to 9 are the file's 8 header bytes as read,
// so that closing writes them back as one block.
namespace rscdesc {
inline constexpr std::size_t fileHandle = 0;       // 16
inline constexpr std::size_t header = 2;           // the 8 header bytes:
inline constexpr std::size_t directoryOffset = 2;  //   32
inline constexpr std::size_t entryCount = 6;       //   16
inline constexpr std::size_t kind = 8;             //   16
inline constexpr std::size_t position = 10;        // 32, inside the current resource
inline constexpr std::size_t start = 14;           // 32
inline constexpr std::size_t end = 18;             // 32, just past the current resource
inline constexpr std::size_t currentIndex = 22;    // 16, kNoCurrentIndex after attaching
}  // namespace rscdesc

struct RscSlots {
    std::array<ObjHandle, 3> slot{};
    ObjHandle current = 0;
};

// The one instance: all slots start empty.
[[nodiscard]] RscSlots& RscState();

// Descriptor fields of an attached file, read and written through a fresh dereference (the
// object may have moved since the last call). 0 for handle 0.
[[nodiscard]] std::uint16_t RscField16(ObjHandle file, std::size_t offset);
[[nodiscard]] std::uint32_t RscField32(ObjHandle file, std::size_t offset);
void SetRscField16(ObjHandle file, std::size_t offset, std::uint16_t value);
void SetRscField32(ObjHandle file, std::size_t offset, std::uint32_t value);

}  // namespace karsel::common
