// Dynamic objects: one heap block holding a 6-byte bookkeeping part (header size, element
// size, element count), the caller's fixed header and a growable array of equal-sized
// elements. Addresses are fresh dereferences: valid until the next allocation unless locked.
#pragma once

#include <cstdint>

#include "common/ObjHeap.h"

namespace karsel::common {

inline constexpr std::uint16_t kDynObjBookkeeping = 6;

// A new object with 0 elements in the current heap; sizes above 1 are rounded up to even.
// 0 when the heap has no free handle.
[[nodiscard]] ObjHandle NewDynObj(std::uint16_t headerSize, std::uint16_t elementSize);
// Sets the element count, keeping the header and the existing elements. False (and nothing
// changed) when the block cannot grow, or when the object would not stay below 64 KB.
[[nodiscard]] bool ResizeDynObj(ObjHandle& h, std::uint16_t count);
// Null for handle 0.
[[nodiscard]] std::uint8_t* DynObjHeader(ObjHandle h);
[[nodiscard]] std::uint8_t* DynObjElements(ObjHandle h);
// 0 for handle 0.
[[nodiscard]] std::uint16_t DynObjCount(ObjHandle h);
[[nodiscard]] std::uint16_t DynObjHeaderSize(ObjHandle h);
[[nodiscard]] std::uint16_t DynObjElementSize(ObjHandle h);

}  // namespace karsel::common
