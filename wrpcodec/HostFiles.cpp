// Whole-file I/O and the engine's DOS services over the platform layer.
#include "wrpcodec/HostFiles.h"

#include <algorithm>
#include <cstring>

namespace karsel::wrp {

namespace {
constexpr std::size_t kCacheSize = 256 * 1024;
// A record file is read in blocks of this size, with room before them for the part of a record
// that the last block cut (a record is at most 4 + 65535 bytes).
constexpr std::size_t kRecordBlock = 256 * 1024;
constexpr std::size_t kLongestRecord = 4 + 65535;

// Opens a file for reading, deny-write (so its size stays what it is found), and seeks to its
// end: `end` is then the file's size, or the seek's error (a pipe or a device cannot seek).
dos::Error openAtEnd(std::string_view name, dos::Handle& handle, dos::Result<std::uint32_t>& end)
{
    const auto opened = dos::open(name, dos::access::read | dos::access::denyWrite);
    if (!opened.ok())
        return opened.error;
    handle = opened.value;
    end = dos::seek(handle, 0, dos::SeekFrom::end);
    return dos::err::none;
}
} // namespace

namespace {

// The bytes of a file.
dos::Result<Bytes> readWhole(std::string_view name)
{
    dos::Handle h = dos::stdIn;
    if (name != "-") {
        const auto opened = dos::open(name, dos::access::read | dos::access::denyWrite);
        if (!opened.ok())
            return {{}, opened.error};
        h = opened.value;
    }
    auto failed = [&](dos::Error e) -> dos::Result<Bytes> {
        if (h != dos::stdIn)
            (void)dos::close(h);
        return {{}, e};
    };
    Bytes bytes;
    std::size_t filled = 0;
    // A file's size is known: one buffer of that size (and a little more to see its end). When
    // the rewind after sizing fails, reading would start at the end and see an empty file.
    std::size_t expected = 0;
    if (h != dos::stdIn) {
        const auto end = dos::seek(h, 0, dos::SeekFrom::end);
        if (end.ok()) {
            const auto start = dos::seek(h, 0, dos::SeekFrom::start);
            if (!start.ok())
                return failed(start.error);
            if (start.value != 0)
                return failed(dos::err::seekError);
            expected = end.value;
            bytes.resize(expected + 65536);
        }
    }
    for (;;) {
        if (bytes.size() - filled < 65536)
            bytes.resize(std::max<std::size_t>(bytes.size() * 2, 1u << 20));
        const auto got = dos::read(h, std::span<Byte>(bytes.data() + filled, bytes.size() - filled));
        if (!got.ok())
            return failed(got.error);
        if (got.value == 0)
            break;
        filled += got.value;
    }
    // The file is open deny-write: fewer bytes than its size means the reading failed.
    if (filled < expected)
        return failed(dos::err::readFault);
    bytes.resize(filled);
    if (h != dos::stdIn)
        (void)dos::close(h);
    return {std::move(bytes), dos::err::none};
}

} // namespace

dos::Result<Bytes> readWholeFile(std::string_view name)
{
    return readWhole(name);
}

InputFile::~InputFile()
{
    if (open_)
        (void)dos::close(handle_);
}

dos::Error InputFile::open(std::string_view name)
{
    dos::Result<std::uint32_t> end;
    if (const dos::Error e = openAtEnd(name, handle_, end))
        return e;
    open_ = true;
    size_ = end.value;
    return end.error;
}

RecordInput::~RecordInput()
{
    if (open_)
        (void)dos::close(handle_);
}

dos::Error RecordInput::open(std::string_view name)
{
    for (InputBytes& b : buffers_)
        b.resize(kLongestRecord + kRecordBlock);
    if (name == "-")
        return dos::err::none;
    dos::Result<std::uint32_t> end;
    if (const dos::Error e = openAtEnd(name, handle_, end))
        return e;
    open_ = true;
    if (!end.ok())
        return dos::err::none; // a pipe or a device: read as it comes
    // When the rewind after sizing fails, reading would start at the end and see an empty file.
    const auto start = dos::seek(handle_, 0, dos::SeekFrom::start);
    if (!start.ok())
        return start.error;
    if (start.value != 0)
        return dos::err::seekError;
    sized_ = true;
    size_ = end.value;
    return dos::err::none;
}

RecordInput::Window RecordInput::window(dos::Error error) const
{
    Window w;
    w.bytes = buffers_[current_].view().subspan(consumed_, filled_ - consumed_);
    w.offset = start_ + consumed_;
    w.atEnd = ended_;
    w.error = error;
    return w;
}

RecordInput::Window RecordInput::read()
{
    if (ended_)
        return window();
    // The cut record moves to the front of the next buffer and the next block follows it, so
    // the last windows stay as they were.
    const std::size_t next = (current_ + 1) % kKeptWindows;
    const std::size_t cut = filled_ - consumed_;
    if (cut != 0)
        std::memcpy(buffers_[next].data(), buffers_[current_].data() + consumed_, cut);
    current_ = next;
    start_ += consumed_;
    filled_ = cut;
    consumed_ = 0;
    InputBytes& bytes = buffers_[current_];
    const std::span<Byte> room(bytes.data() + filled_, bytes.size() - filled_);
    const auto got = dos::readFully(handle_, room);
    if (!got.ok()) {
        ended_ = true;
        return window(got.error);
    }
    filled_ += got.value;
    ended_ = got.value < room.size();
    // The file is open deny-write: fewer bytes than its size means the reading failed.
    if (ended_ && sized_ && start_ + filled_ < size_)
        return window(dos::err::readFault);
    return window();
}

bool InputFile::fetch(void* context, std::size_t offset, std::span<Byte> out)
{
    const auto& self = *static_cast<const InputFile*>(context);
    if (offset > self.size_ || out.size() > self.size_ - offset)
        return false;
    const auto at = dos::seek(self.handle_, static_cast<std::int32_t>(offset), dos::SeekFrom::start);
    if (!at.ok() || at.value != offset)
        return false;
    const auto got = dos::readFully(self.handle_, out);
    return got.ok() && got.value == out.size();
}

dos::Result<std::string> readFirstLine(std::string_view name)
{
    const auto bytes = readWholeFile(name);
    if (!bytes.ok())
        return {{}, bytes.error};
    std::string line;
    for (Byte b : bytes.value) {
        if (b == '\n')
            break;
        line += static_cast<char>(b);
    }
    // A line ends at LF or at CR LF.
    if (line.size() < bytes.value.size() && !line.empty() && line.back() == '\r')
        line.pop_back();
    return {line, dos::err::none};
}

const char* passwordLineFault(std::string_view line)
{
    for (char c : line) {
        if (c == '\r' || c == 0x1A)
            return "the password file's first line holds a CR that is not followed by LF, or a Ctrl-Z: a "
                   "password cannot hold either (end the line with LF or CR LF)";
    }
    return nullptr;
}

namespace {
std::uint16_t hostWrite(void*, std::uint16_t handle, const std::uint8_t* data, std::uint16_t count,
                        std::uint16_t* written)
{
    const auto r = dos::write(handle, std::span<const std::uint8_t>(data, count));
    *written = r.ok() ? static_cast<std::uint16_t>(r.value) : 0;
    return r.error;
}
std::uint16_t hostSeek(void*, std::uint16_t handle, std::uint8_t origin, std::int32_t offset,
                       std::uint32_t* position)
{
    const auto r = dos::seek(handle, offset, static_cast<dos::SeekFrom>(origin));
    *position = r.ok() ? r.value : 0;
    return r.error;
}
} // namespace

WrpDosServices platformServices()
{
    return WrpDosServices{nullptr, &hostWrite, &hostSeek};
}

dos::Error CachedOutput::writeOut(dos::Handle handle, std::span<const Byte> bytes)
{
    const auto r = dos::write(handle, bytes);
    if (!r.ok())
        return r.error;
    return r.value == bytes.size() ? dos::err::none : dos::err::writeFault;
}

dos::Error CachedOutput::flush()
{
    if (cache_.empty())
        return dos::err::none;
    const auto r = dos::write(handle_, cache_);
    const std::size_t sent = r.ok() ? r.value : 0;
    cacheStart_ += static_cast<std::uint32_t>(sent);
    const bool complete = r.ok() && sent == cache_.size();
    cache_.clear();
    if (!r.ok())
        return r.error;
    return complete ? dos::err::none : dos::err::writeFault;
}

std::uint16_t CachedOutput::write(void* context, std::uint16_t, const std::uint8_t* data, std::uint16_t count,
                                  std::uint16_t* written)
{
    auto& self = *static_cast<CachedOutput*>(context);
    *written = 0;
    if (!self.positionKnown_) {
        // Not while the engine codes on its own thread: the header has made the position known.
        if (self.handOver_)
            return dos::err::seekError;
        const auto at = dos::seek(self.handle_, 0, dos::SeekFrom::current);
        if (!at.ok())
            return at.error;
        self.cacheStart_ = at.value;
        self.positionKnown_ = true;
    }
    if (self.cache_.capacity() < kCacheSize + 512)
        self.cache_.reserve(kCacheSize + 512);
    self.cache_.insert(self.cache_.end(), data, data + count);
    if (self.cache_.size() >= kCacheSize) {
        if (self.handOver_) {
            // Taken to be written: a failure is the program thread's to report.
            self.cacheStart_ += static_cast<std::uint32_t>(self.cache_.size());
            self.handOver_(self.cache_);
            self.cache_.clear();
        } else if (const dos::Error e = self.flush()) {
            return e;
        }
    }
    *written = count;
    return dos::err::none;
}

std::uint16_t CachedOutput::seek(void* context, std::uint16_t, std::uint8_t origin, std::int32_t offset,
                                 std::uint32_t* position)
{
    auto& self = *static_cast<CachedOutput*>(context);
    *position = 0;
    if (origin == 1 && offset == 0 && self.positionKnown_) {
        *position = self.cacheStart_ + static_cast<std::uint32_t>(self.cache_.size());
        return dos::err::none;
    }
    // The engine moves only while it begins and ends a file, never while it codes records on
    // a thread of its own, which makes no DOS call.
    if (self.handOver_)
        return dos::err::seekError;
    const dos::Error e = self.flush();
    if (e != 0)
        return e;
    const auto r = dos::seek(self.handle_, offset, static_cast<dos::SeekFrom>(origin));
    if (!r.ok())
        return r.error;
    self.cacheStart_ = r.value;
    self.positionKnown_ = true;
    *position = r.value;
    return dos::err::none;
}

std::string dosErrorText(dos::Error e)
{
    switch (e) {
    case dos::err::fileNotFound:
        return "file not found";
    case dos::err::pathNotFound:
        return "path not found";
    case dos::err::tooManyOpenFiles:
        return "too many open files";
    case dos::err::accessDenied:
        return "access denied";
    case dos::err::invalidDrive:
        return "invalid drive";
    case dos::err::notReady:
        return "drive not ready";
    case dos::err::writeFault:
        return "write fault (disk full?)";
    case dos::err::readFault:
        return "read fault";
    case dos::err::seekError:
        return "seek error";
    case dos::err::sharingViolation:
        return "sharing violation";
    default:
        return "DOS error " + std::to_string(e);
    }
}

} // namespace karsel::wrp
