// Whole-file I/O and the engine's DOS services over the platform layer.
#include "wrpcodec/HostFiles.h"

namespace karsel::wrp {

dos::Result<Bytes> readWholeFile(std::string_view name)
{
    dos::Handle h = dos::stdIn;
    if (name != "-") {
        const auto opened = dos::open(name, dos::access::read | dos::access::denyWrite);
        if (!opened.ok()) return {{}, opened.error};
        h = opened.value;
    }
    Bytes bytes;
    Byte chunk[32768];
    for (;;) {
        const auto got = dos::read(h, chunk);
        if (!got.ok()) {
            if (h != dos::stdIn) (void)dos::close(h);
            return {{}, got.error};
        }
        if (got.value == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got.value);
    }
    if (h != dos::stdIn) (void)dos::close(h);
    return {std::move(bytes), dos::err::none};
}

dos::Error writeWholeFile(std::string_view name, std::span<const Byte> bytes)
{
    const auto created = dos::create(name);
    if (!created.ok()) return created.error;
    const auto wrote = dos::write(created.value, bytes);
    const dos::Error closed = dos::close(created.value);
    if (!wrote.ok()) return wrote.error;
    if (wrote.value != bytes.size()) return dos::err::writeFault;
    return closed;
}

dos::Result<std::string> readFirstLine(std::string_view name)
{
    const auto bytes = readWholeFile(name);
    if (!bytes.ok()) return {{}, bytes.error};
    std::string line;
    for (Byte b : bytes.value) {
        if (b == '\r' || b == '\n' || b == 0x1A) break;
        line += static_cast<char>(b);
    }
    return {line, dos::err::none};
}

namespace {
std::uint16_t hostWrite(void*, std::uint16_t handle, const std::uint8_t* data, std::uint16_t count,
                        std::uint16_t* written)
{
    const auto r = dos::write(handle, std::span<const std::uint8_t>(data, count));
    *written = r.ok() ? static_cast<std::uint16_t>(r.value) : 0;
    return r.error;
}
std::uint16_t hostSeek(void*, std::uint16_t handle, std::uint8_t origin, std::int32_t offset, std::uint32_t* position)
{
    const auto r = dos::seek(handle, offset, static_cast<dos::SeekFrom>(origin));
    *position = r.ok() ? r.value : 0;
    return r.error;
}
}  // namespace

WrpDosServices platformServices() { return WrpDosServices{nullptr, &hostWrite, &hostSeek}; }

std::string dosErrorText(dos::Error e)
{
    switch (e) {
    case dos::err::fileNotFound: return "file not found";
    case dos::err::pathNotFound: return "path not found";
    case dos::err::tooManyOpenFiles: return "too many open files";
    case dos::err::accessDenied: return "access denied";
    case dos::err::invalidDrive: return "invalid drive";
    case dos::err::notReady: return "drive not ready";
    case dos::err::writeFault: return "write fault (disk full?)";
    case dos::err::readFault: return "read fault";
    case dos::err::sharingViolation: return "sharing violation";
    default: return "DOS error " + std::to_string(e);
    }
}

}  // namespace karsel::wrp
