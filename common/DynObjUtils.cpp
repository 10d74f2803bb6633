// Dynamic objects over the current heap.
#include "common/DynObjUtils.h"

#include "base/Bytes.h"

namespace karsel::common {

namespace {
// Reads one of the 16-bit bookkeeping words: index 2 is the count at bytes 4 and 5. A handle
// without a block reads as 0.
std::uint16_t field(ObjHandle h, int index)
{
    const std::uint8_t* p = Heap().Deref(h);
    return p == nullptr ? 0 : loadLE16(p + 2 * index);
}
}  // namespace

ObjHandle NewDynObj(std::uint16_t headerSize, std::uint16_t elementSize)
{
    headerSize = RoundElementSize(headerSize);
    elementSize = RoundElementSize(elementSize);
    const std::uint32_t total = std::uint32_t{kDynObjBookkeeping} + headerSize;
    // The sum is made in 32 bits so it cannot wrap: a header of 65530 plus 6 gives 65536 and is
    // refused.
    if (total > 0xFFFF) return 0;
    const ObjHandle h = Heap().Allocate(static_cast<std::uint16_t>(total));
    if (h == 0) return 0;
    std::uint8_t* p = Heap().Deref(h);
    storeLE16(p, headerSize);
    storeLE16(p + 2, elementSize);
    // The block has no room for elements until ResizeDynObj makes it.
    storeLE16(p + 4, 0);
    return h;
}

bool ResizeDynObj(ObjHandle& h, std::uint16_t count)
{
    if (Heap().Deref(h) == nullptr) return false;
    // The size is a 16-bit number: a count that would wrap it is refused rather than giving
    // a block too small for its elements.
    const std::uint32_t total =
        std::uint32_t{kDynObjBookkeeping} + DynObjHeaderSize(h) + std::uint32_t{count} * DynObjElementSize(h);
    // With a header of 10, elements of 4 and a count of 3, the total is 6 + 10 + 12 = 28.
    if (total > 0xFFFF) return false;
    if (!Heap().Reallocate(h, static_cast<std::uint16_t>(total))) return false;
    // Dereferenced again because reallocation may move the block. Storing the count last keeps the
    // old one valid if growing fails.
    storeLE16(Heap().Deref(h) + 4, count);
    return true;
}

std::uint8_t* DynObjHeader(ObjHandle h)
{
    std::uint8_t* p = Heap().Deref(h);
    return p == nullptr ? nullptr : p + kDynObjBookkeeping;
}

std::uint8_t* DynObjElements(ObjHandle h)
{
    std::uint8_t* p = Heap().Deref(h);
    // A header of 10 puts the first element at offset 16.
    return p == nullptr ? nullptr : p + kDynObjBookkeeping + loadLE16(p);
}

std::uint16_t DynObjCount(ObjHandle h) { return field(h, 2); }

std::uint16_t DynObjHeaderSize(ObjHandle h) { return field(h, 0); }

std::uint16_t DynObjElementSize(ObjHandle h) { return field(h, 1); }

}  // namespace karsel::common
