// The non-moving object heap: the lowest free handle gets the next block.
#include "common/NonMovingHeap.h"

#include <algorithm>
#include <cstring>

#include "common/Halt.h"

namespace karsel::common {

ObjHandle NonMovingHeap::Allocate(std::uint16_t size)
{
    for (ObjHandle h = 1; h <= kMaxHandle; ++h) {
        if (table_[h] != nullptr) continue;
        // A block of 0 bytes still needs an address, or its handle would look free.
        storage_.Allocate(table_[h], std::max<std::uint16_t>(size, 1));
        sizes_[h] = size;
        return h;
    }
    return 0;
}

void NonMovingHeap::Free(ObjHandle& h)
{
    if (valid(h)) {
        storage_.Deallocate(table_[h]);
        sizes_[h] = 0;
    }
    h = 0;
}

std::uint8_t* NonMovingHeap::Deref(ObjHandle h) { return valid(h) ? table_[h] : nullptr; }

bool NonMovingHeap::Reallocate(ObjHandle& h, std::uint16_t newSize)
{
    if (!valid(h) || table_[h] == nullptr) return false;
    if (!storage_.Available(newSize)) return false;
    std::uint8_t* fresh = nullptr;
    storage_.Allocate(fresh, std::max<std::uint16_t>(newSize, 1));
    std::memcpy(fresh, table_[h], std::min(sizes_[h], newSize));
    storage_.Deallocate(table_[h]);
    table_[h] = fresh;
    sizes_[h] = newSize;
    return true;
}

std::uint16_t NonMovingHeap::SizeOf(ObjHandle h) { return valid(h) ? sizes_[h] : 0; }

void NonMovingHeap::MakePurgeable(ObjHandle) { Halt(kProgramHalted); }

bool NonMovingHeap::IsPurged(ObjHandle) { Halt(kProgramHalted); }

}  // namespace karsel::common
