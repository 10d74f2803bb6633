// The relocating object heap over one region of memory that grows upwards.
#include "common/RelocatingHeap.h"

#include <algorithm>
#include <cstring>

#include "base/Bytes.h"
#include "common/Halt.h"

namespace karsel::common {

namespace {
constexpr std::uint16_t kLargestAvailable = 65530;
// Handles are 16 bits wide and 0 means no object, so the table ends at 65536 entries, counting the
// unused entry 0.
constexpr std::size_t kMaxHandles = 65535;
constexpr std::size_t kTableStep = 64;
constexpr std::size_t kMinGrowth = 4096;

std::uint32_t even(std::uint32_t n) { return (n + 1) & ~1u; }
}  // namespace

RelocatingHeap::RelocatingHeap(std::size_t limit)
    : memory_(new std::uint8_t[limit]), limit_(limit), masters_(kTableStep + 1)
{
}

std::uint32_t RelocatingHeap::blockSize(std::uint32_t at) const { return loadLE32(memory_.get() + at); }

ObjHandle RelocatingHeap::owner(std::uint32_t at) const { return loadLE16(memory_.get() + at + 4); }

// Writes the header only. The Master entry is not touched, so a caller that places or moves an
// owned block must also set its offset.
void RelocatingHeap::setBlock(std::uint32_t at, std::uint32_t size, ObjHandle who, std::uint16_t asked)
{
    std::uint8_t* p = memory_.get() + at;
    storeLE32(p, size);
    storeLE16(p + 4, who);
    storeLE16(p + 6, asked);
}

// The pointer goes into a vector that freeHandle may enlarge, so it must not be kept across an
// Allocate.
RelocatingHeap::Master* RelocatingHeap::master(ObjHandle h)
{
    if (h == 0 || h >= masters_.size() || !masters_[h].inUse) return nullptr;
    return &masters_[h];
}

// The lowest unused handle wins. With a full table of 65 entries the result is 65 and the table
// grows to 129.
ObjHandle RelocatingHeap::freeHandle()
{
    for (std::size_t h = 1; h < masters_.size(); ++h)
        if (!masters_[h].inUse) return static_cast<ObjHandle>(h);
    if (masters_.size() > kMaxHandles) return 0;
    const std::size_t h = masters_.size();
    masters_.resize(std::min(masters_.size() + kTableStep, kMaxHandles + 1));
    return static_cast<ObjHandle>(h);
}

// Leaves both parts free; the caller sets the owner. With need 108, a block of 116 stays whole
// because the 8 bytes left over are fewer than the 10 required, so a block can be larger than its
// need.
void RelocatingHeap::cut(std::uint32_t at, std::uint32_t need)
{
    const std::uint32_t have = blockSize(at);
    // The rest becomes a free block of its own when it can hold a header and a little more.
    if (have >= need + kHeader + 2) {
        setBlock(at + need, have - need, 0, 0);
        setBlock(at, need, 0, 0);
    }
}

// First fit from the bottom. Blocks lie end to end from 0 to top_, so adding sizes visits each
// one. Free neighbours are merged here, not when they are released, and the merged size is stored
// even if it is still too small.
std::optional<std::uint32_t> RelocatingHeap::takeFree(std::uint32_t need)
{
    for (std::uint32_t at = 0; at < top_; at += blockSize(at)) {
        if (owner(at) != 0) continue;
        std::uint32_t size = blockSize(at);
        while (at + size < top_ && owner(at + size) == 0) size += blockSize(at + size);
        setBlock(at, size, 0, 0);
        if (size >= need) {
            cut(at, need);
            return at;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> RelocatingHeap::growTop(std::uint32_t need)
{
    // A free block that ends at the top is grown rather than left behind.
    std::uint32_t start = top_;
    for (std::uint32_t at = 0; at < top_; at += blockSize(at))
        if (owner(at) == 0 && at + blockSize(at) == top_) start = at;
    if (limit_ - start < need) return std::nullopt;
    // The heap grows by whole paragraphs, at least 4 KB at a time, so that most allocations
    // find room without compacting or purging.
    const std::size_t growth = std::max<std::size_t>((need + 15) / 16 * 16, kMinGrowth);
    top_ = static_cast<std::uint32_t>(std::min<std::size_t>(start + growth, limit_));
    setBlock(start, top_ - start, 0, 0);
    cut(start, need);
    return start;
}

// Slides blocks down in address order, which keeps dst at or below at. Afterwards the free space
// lies in front of locked blocks or above top_, where growTop finds it.
void RelocatingHeap::compact()
{
    std::uint32_t dst = 0;
    for (std::uint32_t at = 0; at < top_;) {
        // Size and owner are read before anything moves, since the move may overlap this block and
        // overwrite its header.
        const std::uint32_t size = blockSize(at);
        const ObjHandle who = owner(at);
        if (who != 0 && masters_[who].locked) {
            if (dst < at) setBlock(dst, at - dst, 0, 0);
            dst = at + size;
        } else if (who != 0) {
            if (dst != at) std::memmove(memory_.get() + dst, memory_.get() + at, size);
            masters_[who].offset = dst;
            dst += size;
        }
        at += size;
    }
    top_ = dst;
    worthCompacting_ = false;
    ++compactions_;
}

// Releases every unlocked purgeable block at once, not just enough for the request. The handles
// stay in use with no block behind them.
bool RelocatingHeap::purge()
{
    bool released = false;
    for (std::size_t h = 1; h < masters_.size(); ++h) {
        Master& m = masters_[h];
        if (!m.inUse || !m.purgeable || m.locked || m.offset == kNoBlock) continue;
        releaseBlock(m.offset);
        m.offset = kNoBlock;
        released = true;
    }
    return released;
}

void RelocatingHeap::releaseBlock(std::uint32_t at)
{
    setBlock(at, blockSize(at), 0, 0);
    worthCompacting_ = true;
}

// Returns the header offset but leaves the Master's offset to the caller, because Reallocate still
// needs the old one for copying. The owner is written last, so compact never meets a block whose
// Master does not point to it.
std::optional<std::uint32_t> RelocatingHeap::place(std::uint16_t asked, ObjHandle h)
{
    const std::uint32_t need = even(asked) + kHeader;
    std::optional<std::uint32_t> at = takeFree(need);
    if (!at && worthCompacting_) {
        compact();
        at = takeFree(need);
    }
    if (!at && purge()) {
        compact();
        at = takeFree(need);
    }
    if (!at) at = growTop(need);
    if (at) setBlock(*at, blockSize(*at), h, asked);
    return at;
}

ObjHandle RelocatingHeap::Allocate(std::uint16_t size)
{
    const ObjHandle h = freeHandle();
    if (h == 0) return 0;
    masters_[h] = Master{kNoBlock, true, false, false};
    const std::optional<std::uint32_t> at = place(size, h);
    if (!at) Halt(kHeapOverflow);
    masters_[h].offset = *at;
    return h;
}

void RelocatingHeap::Free(ObjHandle& h)
{
    if (h == 0) return;
    Master* m = master(h);
    if (m == nullptr) Halt(kProgramHalted);  // freed twice, or never allocated
    // A purged block has no bytes to release, but its handle is still given back.
    if (m->offset != kNoBlock) releaseBlock(m->offset);
    *m = Master{};
    h = 0;
}

std::uint8_t* RelocatingHeap::Deref(ObjHandle h)
{
    const Master* m = master(h);
    if (m == nullptr || m->offset == kNoBlock) return nullptr;
    return memory_.get() + m->offset + kHeader;
}

// One flag, not a count: a single Unlock undoes any number of Locks.
void RelocatingHeap::Lock(ObjHandle h)
{
    if (Master* m = master(h)) m->locked = true;
}

void RelocatingHeap::Unlock(ObjHandle h)
{
    Master* m = master(h);
    if (m == nullptr || !m->locked) return;
    m->locked = false;
    worthCompacting_ = true;
}

bool RelocatingHeap::Reallocate(ObjHandle& h, std::uint16_t newSize)
{
    Master* m = master(h);
    if (m == nullptr) return false;
    // The purgeable mark survives, so the new block can be purged again.
    if (m->offset == kNoBlock) {  // purged: a new block, the old bytes are gone anyway
        const std::optional<std::uint32_t> at = place(newSize, h);
        if (!at) return false;
        masters_[h].offset = *at;
        return true;
    }
    const std::uint32_t need = even(newSize) + kHeader;
    const std::uint32_t old = m->offset;
    const std::uint16_t oldAsked = loadLE16(memory_.get() + old + 6);
    // Room in place: the block itself, or the block and the free blocks right after it.
    std::uint32_t room = blockSize(old);
    while (old + room < top_ && owner(old + room) == 0) room += blockSize(old + room);
    if (room >= need) {
        // Only headers are written, so the caller's bytes stay where they are. Shrinking 3000
        // bytes to 10 keeps 18 bytes with the header and frees the other 2990.
        setBlock(old, room, 0, 0);
        cut(old, need);
        setBlock(old, blockSize(old), h, newSize);
        if (blockSize(old) > need) worthCompacting_ = true;
        return true;
    }
    // Elsewhere: the old block is held in place while the new one is found.
    const bool wasLocked = m->locked;
    // The lock also keeps purge from releasing the old block, so the offset in old stays valid for
    // the copy. Both blocks exist at once until then, and the memory must hold both.
    m->locked = true;
    const std::optional<std::uint32_t> at = place(newSize, h);
    m = &masters_[h];
    m->locked = wasLocked;
    if (!at) {
        setBlock(old, blockSize(old), h, oldAsked);
        return false;
    }
    std::memmove(memory_.get() + *at + kHeader, memory_.get() + old + kHeader, std::min(oldAsked, newSize));
    releaseBlock(old);
    m->offset = *at;
    return true;
}

// Works out the layout without moving anything. Purgeable unlocked blocks count as free, while
// other unlocked ones are taken as slid down to dst. With 1008 bytes kept below a block locked at
// 2016, the gap is 1008, which just holds a request for 1000.
bool RelocatingHeap::Available(std::uint16_t size)
{
    if (size > kLargestAvailable) return false;
    const std::uint32_t need = even(size) + kHeader;
    // The largest gap that compaction and purging could make: the space in front of each
    // locked block and everything above the last one.
    std::uint32_t dst = 0;
    std::size_t best = 0;
    for (std::uint32_t at = 0; at < top_; at += blockSize(at)) {
        const ObjHandle who = owner(at);
        if (who == 0) continue;
        const Master& m = masters_[who];
        if (m.locked) {
            best = std::max<std::size_t>(best, at - dst);
            dst = at + blockSize(at);
        } else if (!m.purgeable) {
            dst += blockSize(at);
        }
    }
    best = std::max<std::size_t>(best, limit_ - dst);
    return best >= need;
}

// Gives the size asked for, not the space taken: a request for 7 reports 7, although it needs 16
// bytes with rounding and header.
std::uint16_t RelocatingHeap::SizeOf(ObjHandle h)
{
    const Master* m = master(h);
    if (m == nullptr || m->offset == kNoBlock) return 0;
    return loadLE16(memory_.get() + m->offset + 6);
}

void RelocatingHeap::MakePurgeable(ObjHandle h)
{
    if (Master* m = master(h)) m->purgeable = true;
}

bool RelocatingHeap::IsPurged(ObjHandle h)
{
    const Master* m = master(h);
    return m != nullptr && m->offset == kNoBlock;
}

}  // namespace karsel::common
