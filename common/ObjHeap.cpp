// What both heaps share: the element-space rule and the current heap of the program.
#include "common/ObjHeap.h"

#include "common/NonMovingHeap.h"

namespace karsel::common {

std::uint16_t ElementSpace(std::uint16_t count, std::uint16_t size)
{
    return static_cast<std::uint16_t>(count * RoundElementSize(size));
}

namespace {
ObjHeap*& current()
{
    static NonMovingHeap fallback;
    static ObjHeap* heap = &fallback;
    return heap;
}
}  // namespace

ObjHeap& Heap() { return *current(); }

ObjHeap& SelectHeap(ObjHeap& heap)
{
    ObjHeap& old = *current();
    current() = &heap;
    return old;
}

}  // namespace karsel::common
