// The relocating object heap: handles select master pointers; when no free block fits, the
// heap slides every unlocked block down over the free space (only when a block was freed or
// unlocked since the last time), then releases the purgeable blocks, and only then grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/ObjHeap.h"

namespace karsel::common {

class RelocatingHeap final : public ObjHeap {
public:
    static constexpr std::size_t kDefaultLimit = 512 * 1024;

    explicit RelocatingHeap(std::size_t limit = kDefaultLimit);

    [[nodiscard]] ObjHandle Allocate(std::uint16_t size) override;
    void Free(ObjHandle& h) override;
    [[nodiscard]] std::uint8_t* Deref(ObjHandle h) override;
    void Lock(ObjHandle h) override;
    void Unlock(ObjHandle h) override;
    [[nodiscard]] bool Reallocate(ObjHandle& h, std::uint16_t newSize) override;
    [[nodiscard]] bool Available(std::uint16_t size) override;
    [[nodiscard]] std::uint16_t SizeOf(ObjHandle h) override;
    void MakePurgeable(ObjHandle h) override;
    [[nodiscard]] bool IsPurged(ObjHandle h) override;

    // For tests and benchmarks: how often the heap has compacted, and its current top.
    [[nodiscard]] int compactions() const { return compactions_; }
    [[nodiscard]] std::size_t heapSize() const { return top_; }

private:
    // A block: 8 header bytes (total size 32 bits, owning handle or 0 for a free block, the
    // size asked for), then the caller's bytes.
    static constexpr std::uint32_t kHeader = 8;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

    struct Master {
        std::uint32_t offset = kNoBlock;  // header of the block
        bool inUse = false;
        bool locked = false;
        bool purgeable = false;
    };

    [[nodiscard]] std::uint32_t blockSize(std::uint32_t at) const;
    [[nodiscard]] ObjHandle owner(std::uint32_t at) const;
    void setBlock(std::uint32_t at, std::uint32_t size, ObjHandle owner, std::uint16_t asked);
    [[nodiscard]] Master* master(ObjHandle h);
    [[nodiscard]] ObjHandle freeHandle();
    // Places a block of `asked` bytes for h: free space, compaction, purging, growth in
    // that order. Nothing when all of that fails.
    [[nodiscard]] std::optional<std::uint32_t> place(std::uint16_t asked, ObjHandle h);
    [[nodiscard]] std::optional<std::uint32_t> takeFree(std::uint32_t need);
    [[nodiscard]] std::optional<std::uint32_t> growTop(std::uint32_t need);
    void cut(std::uint32_t at, std::uint32_t need);
    void compact();
    [[nodiscard]] bool purge();
    void releaseBlock(std::uint32_t at);

    std::unique_ptr<std::uint8_t[]> memory_;
    std::size_t limit_;
    std::uint32_t top_ = 0;
    std::vector<Master> masters_;  // entry 0 is never used
    bool worthCompacting_ = false;
    int compactions_ = 0;
};

}  // namespace karsel::common
