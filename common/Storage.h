// The block allocator under the non-moving heap: a heap that grows upwards inside the memory
// the program was given. Each block has a 4-byte header in front of its address (the block
// size with bit 0 marking a free block, then the high word of the size); free blocks are not
// linked but merged with free neighbours when a search walks over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace karsel::common {

class Storage {
public:
    // The memory the program was given; the heap never grows past it.
    static constexpr std::size_t kDefaultLimit = 512 * 1024;

    explicit Storage(std::size_t limit = kDefaultLimit);

    // A block of at least size bytes (rounded up to even); null for size 0. Stops the program
    // with "Heap overflow" when the heap cannot grow far enough.
    void Allocate(std::uint8_t*& address, std::uint16_t size);
    // Frees a block and sets address to null; null is ignored. Freeing a free block stops the
    // program with "Program HALTed".
    void Deallocate(std::uint8_t*& address);
    // True when a free block can hold size bytes or the heap can still grow by more than the
    // request plus 256 bytes; sizes above 65530 never are.
    [[nodiscard]] bool Available(std::uint16_t size);

    [[nodiscard]] std::size_t heapSize() const { return top_; }
    [[nodiscard]] std::size_t freeCount() const { return freeCount_; }

private:
    static constexpr std::size_t kHeader = 4;

    [[nodiscard]] std::uint32_t blockSize(std::size_t at) const;
    [[nodiscard]] bool isFree(std::size_t at) const;
    void setBlock(std::size_t at, std::uint32_t size, bool free);
    // First free block of at least need bytes (merging on the way), or top_ when none.
    [[nodiscard]] std::size_t findFree(std::uint32_t need);
    // Grows the heap for a block of need bytes; stops the program when it cannot.
    void grow(std::uint32_t need);

    std::unique_ptr<std::uint8_t[]> memory_;
    std::size_t limit_;
    std::size_t top_ = 0;
    std::size_t freeCount_ = 0;
};

}  // namespace karsel::common
