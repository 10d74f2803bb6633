// The object heap: blocks named by 16-bit handles, dereferenced afresh before each use. One
// interface, two implementations: a heap whose blocks never move (a fixed table of 2000
// handles over Storage) and a relocating heap that slides unlocked blocks together when it
// needs room and may release purgeable blocks.
#pragma once

#include <cstdint>

namespace karsel::common {

// 0 means no object.
using ObjHandle = std::uint16_t;

class ObjHeap {
public:
    virtual ~ObjHeap() = default;

    // A new block of size bytes, or 0 when no handle is free. Running out of memory stops the
    // program ("Heap overflow"); it never yields 0.
    [[nodiscard]] virtual ObjHandle Allocate(std::uint16_t size) = 0;
    // Releases the block (nothing for 0) and sets h to 0.
    virtual void Free(ObjHandle& h) = 0;
    // The block's current address: valid until the next allocation or reallocation unless the
    // block is locked. Null for 0 and for a purged block.
    [[nodiscard]] virtual std::uint8_t* Deref(ObjHandle h) = 0;
    // While locked a block keeps its address.
    virtual void Lock(ObjHandle h) = 0;
    virtual void Unlock(ObjHandle h) = 0;
    // Gives the block newSize bytes, keeping the first min(old, new) bytes; h keeps its value.
    // False when the new block cannot be had: the old block stays as it was.
    [[nodiscard]] virtual bool Reallocate(ObjHandle& h, std::uint16_t newSize) = 0;
    // True when an allocation of size bytes can be satisfied without stopping the program.
    [[nodiscard]] virtual bool Available(std::uint16_t size) = 0;
    // The size the block was given (0 for 0 and for a purged block).
    [[nodiscard]] virtual std::uint16_t SizeOf(ObjHandle h) = 0;

    // Relocating heap only (the non-moving heap stops the program with "Program HALTed"):
    // registers a block that the heap may release when it is short of room; after that its
    // handle dereferences to null until it is freed or reallocated.
    virtual void MakePurgeable(ObjHandle h) = 0;
    [[nodiscard]] virtual bool IsPurged(ObjHandle h) = 0;
};

// count × size with a size above 1 rounded up to even, as a 16-bit product.
[[nodiscard]] std::uint16_t ElementSpace(std::uint16_t count, std::uint16_t size);
// Rounds an odd size above 1 up to even; 0 and 1 stay.
[[nodiscard]] constexpr std::uint16_t RoundElementSize(std::uint16_t size)
{
    return (size > 1 && (size & 1)) ? static_cast<std::uint16_t>(size + 1) : size;
}

// The heap the program's code allocates from. Each program selects one at start; until then
// it is a non-moving heap.
[[nodiscard]] ObjHeap& Heap();
// Makes heap the current one (it must outlive its use); returns the one it replaces.
ObjHeap& SelectHeap(ObjHeap& heap);

}  // namespace karsel::common
