// Fuzz target: the library's compressed worksheet reader on any bytes, and wrpdump's listing of
// what it reads. The first byte chooses a password (none, or a short one) and a block size; the
// rest is the file, read from memory and again in blocks, which must read the same.
#include "tools/wrpdump/Listing.h"
#include "wrpcodec/BlockSource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
bool fetch(void* context, std::size_t offset, std::span<karsel::Byte> out)
{
    std::memcpy(out.data(), static_cast<const karsel::Byte*>(context) + offset, out.size());
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const karsel::Byte password[] = {'S', 'E', 'C', 'R', 'E', 'T', '7'};
    static const std::size_t blockSizes[] = {1, 3, 64, 4095, 4096, 4097, 9000, 65536};
    const std::size_t pwLength = data[0] % 8;
    const std::span<const karsel::Byte> file(data + 1, size - 1), pw(password, pwLength);
    const auto result = karsel::wrpdump::readAll(file, pw);
    (void)karsel::wrpdump::toRecordFile(result.file.records);
    (void)karsel::wrpdump::listing(result.file);

    karsel::wrp::BlockSource blocks(file.size(), blockSizes[data[0] / 8 % 8], const_cast<uint8_t*>(data + 1), &fetch);
    const auto inBlocks = karsel::wrpdump::readAll(blocks.source(), pw);
    if (inBlocks.outcome.status != result.outcome.status ||
        std::strcmp(inBlocks.outcome.reason, result.outcome.reason) != 0 ||
        karsel::wrpdump::toRecordFile(inBlocks.file.records) != karsel::wrpdump::toRecordFile(result.file.records))
        __builtin_trap(); // a block boundary changed what was read
    return 0;
}
