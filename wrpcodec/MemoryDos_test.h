// A file in memory behind the engine's DOS services, for tests: writes and seeks act on a
// byte vector, and a write can be made to fail or to come up short.
#pragma once

#include "base/Bytes.h"
#include "wrpcodec/wrpcodec.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace karsel::wrp::testing {

struct MemoryFile {
    Bytes bytes;
    std::size_t position = 0;
    int writes = 0;                   // DOS writes made
    std::vector<std::size_t> sizes;   // the byte count each DOS write asked for
    int failWriteAt = -1;             // this write (counted from 0) fails with DOS error 29
    int failFrom = -1;                // every write from this one on fails
    std::size_t diskSpace = SIZE_MAX; // writes beyond this many bytes of file come up short

    WrpDosServices services() { return WrpDosServices{this, &MemoryFile::write, &MemoryFile::seek}; }

    static std::uint16_t write(void* context, std::uint16_t, const std::uint8_t* data, std::uint16_t count,
                               std::uint16_t* written)
    {
        auto& f = *static_cast<MemoryFile*>(context);
        const int n = f.writes++;
        f.sizes.push_back(count);
        *written = 0;
        if (n == f.failWriteAt || (f.failFrom >= 0 && n >= f.failFrom))
            return 29;
        std::size_t room = f.diskSpace > f.position ? f.diskSpace - f.position : 0;
        const std::size_t take = std::min<std::size_t>(count, room);
        if (f.bytes.size() < f.position + take)
            f.bytes.resize(f.position + take);
        std::copy(data, data + take, f.bytes.begin() + static_cast<std::ptrdiff_t>(f.position));
        f.position += take;
        *written = static_cast<std::uint16_t>(take);
        return 0;
    }

    static std::uint16_t seek(void* context, std::uint16_t, std::uint8_t origin, std::int32_t offset,
                              std::uint32_t* position)
    {
        auto& f = *static_cast<MemoryFile*>(context);
        const std::int64_t base = origin == 0   ? 0
                                  : origin == 1 ? static_cast<std::int64_t>(f.position)
                                                : static_cast<std::int64_t>(f.bytes.size());
        const std::int64_t to = base + offset;
        if (to < 0)
            return 25;
        f.position = static_cast<std::size_t>(to);
        *position = static_cast<std::uint32_t>(to);
        return 0;
    }
};

} // namespace karsel::wrp::testing
