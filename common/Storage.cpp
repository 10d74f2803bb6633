// The block allocator: first fit over a walk of all blocks, cutting new blocks from the end of
// a free block, growing by whole paragraphs (at least 4 KB) when nothing fits.
#include "common/Storage.h"

#include <algorithm>
#include <cassert>

#include "base/Bytes.h"
#include "common/Halt.h"

namespace karsel::common {

namespace {
// Hands out blocks from one fixed array whose part below top_ is covered by blocks without gaps,
// so adding a block's size to its offset gives the next header. Allocate searches with findFree,
// and when that returns top_ it grows the heap and searches again. Deallocate only marks the block
// free; merging waits for the next search. freeCount_ has to be kept in step with each of these
// changes.
constexpr std::uint32_t kMinSplit = 6;     // a free block keeps at least this much when cut
constexpr std::uint32_t kMinGrowth = 4096;  // 256 paragraphs
constexpr std::uint32_t kParagraph = 16;
constexpr std::uint16_t kLargestAvailable = 65530;

// Block sizes must stay even because bit 0 of the stored size is the free mark; 5 becomes 6.
std::uint32_t even(std::uint32_t n) { return (n + 1) & ~1u; }
}  // namespace

Storage::Storage(std::size_t limit) : memory_(new std::uint8_t[limit]), limit_(limit) {}

std::uint32_t Storage::blockSize(std::size_t at) const
{
    const std::uint8_t* p = memory_.get() + at;
    return (loadLE16(p) & ~1u) | (std::uint32_t{loadLE16(p + 2)} << 16);
}

bool Storage::isFree(std::size_t at) const { return (memory_[at] & 1) != 0; }

void Storage::setBlock(std::size_t at, std::uint32_t size, bool free)
{
    std::uint8_t* p = memory_.get() + at;
    storeLE16(p, static_cast<std::uint16_t>(size | (free ? 1 : 0)));
    storeLE16(p + 2, static_cast<std::uint16_t>(size >> 16));
}

// Merged sizes are written back even when the block is still too small, so a failed search, or a
// mere call of Available, can lower freeCount_.
std::size_t Storage::findFree(std::uint32_t need)
{
    for (std::size_t at = 0; at < top_; at += blockSize(at)) {
        if (!isFree(at)) continue;
        std::uint32_t size = blockSize(at);
        while (at + size < top_ && isFree(at + size)) {
            size += blockSize(at + size);
            --freeCount_;
        }
        setBlock(at, size, true);
        if (size >= need) return at;
    }
    return top_;
}

void Storage::grow(std::uint32_t need)
{
    // A need of 4102 becomes 4112 here; a need below 4096 is raised to 4096 further down.
    const std::uint32_t paragraphs = (need + kParagraph - 1) / kParagraph * kParagraph;
    const std::size_t room = limit_ - top_;
    if (paragraphs > room) Halt(kHeapOverflow);
    // Near the end of memory the last few kilobytes are still handed out whole.
    const std::uint32_t growth = static_cast<std::uint32_t>(std::min<std::size_t>(std::max(paragraphs, kMinGrowth), room));
    // The new space starts as a block of its own; the repeated search joins it to a free block
    // directly below.
    setBlock(top_, growth, true);
    top_ += growth;
    ++freeCount_;
}

void Storage::Allocate(std::uint8_t*& address, std::uint16_t size)
{
    if (size == 0) {
        address = nullptr;
        return;
    }
    const std::uint32_t need = even(size) + kHeader;
    std::size_t at = findFree(need);
    if (at == top_) {
        grow(need);
        at = findFree(need);
    }
    const std::uint32_t have = blockSize(at);
    // With a need of 14, a block of 20 is cut and keeps 6 bytes, while one of 18 is handed out
    // whole.
    if (have >= need + kMinSplit) {
        setBlock(at, have - need, true);
        // The upper end is used, so the free rest keeps its header offset and freeCount_ stays the
        // same.
        at += have - need;
        setBlock(at, need, false);
    } else {
        setBlock(at, have, false);
        --freeCount_;
    }
    address = memory_.get() + at + kHeader;
}

void Storage::Deallocate(std::uint8_t*& address)
{
    if (address == nullptr) return;
    assert(address >= memory_.get() + kHeader && address < memory_.get() + top_);
    const std::size_t at = static_cast<std::size_t>(address - memory_.get()) - kHeader;
    if (isFree(at)) Halt(kProgramHalted);
    setBlock(at, blockSize(at), true);
    ++freeCount_;
    address = nullptr;
}

bool Storage::Available(std::uint16_t size)
{
    if (size > kLargestAvailable) return false;
    const std::uint32_t need = even(size) + kHeader;
    if (findFree(need) != top_) return true;
    return limit_ - top_ > std::size_t{need} + 256;
}

}  // namespace karsel::common
