// The DOS-handle font file.
#include "fontinst/outline/DosFileIo.h"

namespace karsel::outline {

// Serves font reads and writes through one DOS handle. A read seeks, then repeats until the span
// is full, the file ends or a call fails, and returns the bytes it got. Reads move the position
// that a later write starts from.
std::size_t DosFontFile::readAt(std::uint64_t offset, std::span<Byte> out)
{
    if (offset > 0xFFFFFFFFu)
        return 0;
    auto pos = dos::seek(handle_, static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)),
                         dos::SeekFrom::start);
    if (!pos.ok())
        return 0;
    std::size_t done = 0;
    while (done < out.size()) {
        auto n = dos::read(handle_, out.subspan(done));
        if (!n.ok() || n.value == 0)
            break;
        done += n.value;
    }
    return done;
}

std::size_t DosFontFile::write(std::span<const Byte> data)
{
    auto n = dos::write(handle_, data);
    return n.ok() ? n.value : 0;
}

} // namespace karsel::outline
