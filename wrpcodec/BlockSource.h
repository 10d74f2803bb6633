// A reader's source over a file that is read in blocks: three blocks are kept, two for the
// record stream (its window may straddle two) and one for the formula dictionary that its cells
// refer back to.
#pragma once

#include "base/Bytes.h"
#include "wrpcodec/WorksheetReader.h"

#include <array>
#include <cstdint>
#include <span>

namespace karsel::wrp {

class BlockSource {
  public:
    // Fills `out` with the file's bytes from `offset`: a whole block, or the rest of the file
    // when that is shorter. False on an input error.
    using Fetch = bool (*)(void* context, std::size_t offset, std::span<Byte> out);

    // A file of `size` bytes, fetched in blocks of `blockSize` bytes (at least 1) at multiples of it.
    BlockSource(std::size_t size, std::size_t blockSize, void* context, Fetch fetch);
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;

    // The source for readWorksheet; valid while this object lives.
    [[nodiscard]] ByteSource source() { return ByteSource{this, size_, &BlockSource::read}; }

  private:
    struct Block {
        std::size_t start = 0;
        std::size_t length = 0; // 0: holds nothing
        std::uint64_t lastUse = 0;
        Bytes bytes;
    };
    static bool read(void* context, std::size_t offset, std::span<Byte> out);
    [[nodiscard]] Block* blockAt(std::size_t offset);

    std::size_t size_;
    std::size_t blockSize_;
    void* context_;
    Fetch fetch_;
    std::array<Block, 3> blocks_;
    std::uint64_t uses_ = 0;
};

} // namespace karsel::wrp
