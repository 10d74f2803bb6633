// The block source: requests served from three kept blocks, the one used longest ago refetched.
#include "wrpcodec/BlockSource.h"

#include <cstring>

namespace karsel::wrp {

BlockSource::BlockSource(std::size_t size, std::size_t blockSize, void* context, Fetch fetch)
    : size_(size), blockSize_(blockSize == 0 ? 1 : blockSize), context_(context), fetch_(fetch)
{
}

// The kept block that holds byte `offset`, fetched first when none does; nullptr on an input error.
BlockSource::Block* BlockSource::blockAt(std::size_t offset)
{
    Block* oldest = &blocks_[0];
    for (Block& b : blocks_) {
        if (b.length > 0 && offset >= b.start && offset - b.start < b.length) {
            b.lastUse = ++uses_;
            return &b;
        }
        if (b.lastUse < oldest->lastUse)
            oldest = &b;
    }
    Block& b = *oldest;
    b.start = offset - offset % blockSize_;
    b.length = size_ - b.start < blockSize_ ? size_ - b.start : blockSize_;
    b.bytes.resize(blockSize_);
    if (!fetch_(context_, b.start, std::span<Byte>(b.bytes.data(), b.length))) {
        b.length = 0;
        return nullptr;
    }
    b.lastUse = ++uses_;
    return &b;
}

bool BlockSource::read(void* context, std::size_t offset, std::span<Byte> out)
{
    auto& self = *static_cast<BlockSource*>(context);
    if (offset > self.size_ || out.size() > self.size_ - offset)
        return false;
    while (!out.empty()) {
        const Block* b = self.blockAt(offset);
        if (b == nullptr)
            return false;
        const std::size_t from = offset - b->start;
        const std::size_t n = b->length - from < out.size() ? b->length - from : out.size();
        std::memcpy(out.data(), b->bytes.data() + from, n);
        out = out.subspan(n);
        offset += n;
    }
    return true;
}

} // namespace karsel::wrp
