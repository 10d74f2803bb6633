// Fuzz target: the library's compressed worksheet reader on any bytes, and wrpdump's listing of
// what it reads. The first byte chooses a password (none, or a short one), the rest is the file.
#include "tools/wrpdump/Listing.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const karsel::Byte password[] = {'S', 'E', 'C', 'R', 'E', 'T', '7'};
    const std::size_t pwLength = data[0] % 8;
    const auto result = karsel::wrpdump::readAll(std::span<const karsel::Byte>(data + 1, size - 1),
                                                 std::span<const karsel::Byte>(password, pwLength));
    (void)karsel::wrpdump::toRecordFile(result.file.records);
    (void)karsel::wrpdump::listing(result.file);
    return 0;
}
