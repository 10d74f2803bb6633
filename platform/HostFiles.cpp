// Whole host files read and written with plain POSIX calls, for the tools' command lines.
#include "platform/HostFiles.h"

#include "platform/DosState.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace karsel::host {

namespace {

std::optional<Bytes> readAll(int fd)
{
    Bytes out;
    std::array<Byte, 65536> block;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.insert(out.end(), block.begin(), block.begin() + n);
    }
}

} // namespace

std::optional<Bytes> readFile(std::string_view path)
{
    dos::detail::flushAllWrites();  // a file this program is writing through a DOS handle
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<Bytes> bytes = readAll(fd);
    ::close(fd);
    return bytes;
}

std::optional<Bytes> readStandardInput() { return readAll(STDIN_FILENO); }

namespace {
constexpr std::size_t kBufferSize = 65536;
constexpr std::size_t kWriteBackStep = 1u << 20;

bool writeAll(int fd, const Byte* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

bool StagedFile::open(std::string_view path)
{
    abandon();
    dos::detail::StagedFile file;
    target_ = std::string(path);
    if (dos::detail::createStagedFile(target_, file) != 0) return false;
    fd_ = file.fd;
    staged_ = std::move(file.path);
    failed_ = false;
    unsent_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    return true;
}

bool StagedFile::flushBuffer()
{
    if (!failed_ && !writeAll(fd_, buffer_.data(), buffer_.size())) failed_ = true;
    startWriteBack(buffer_.size());
    buffer_.clear();
    return !failed_;
}

bool StagedFile::write(std::span<const Byte> bytes)
{
    if (fd_ < 0 || failed_) return false;
    if (buffer_.size() + bytes.size() > kBufferSize && !flushBuffer()) return false;
    if (bytes.size() >= kBufferSize) {
        // A large piece goes out at once, without a copy.
        if (!writeAll(fd_, bytes.data(), bytes.size())) failed_ = true;
        startWriteBack(bytes.size());
        return !failed_;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

void StagedFile::startWriteBack(std::size_t written)
{
    // Each megabyte that went to the host starts for the disk, without waiting, so that the
    // fsync of the commit waits only for the end of a large output.
    unsent_ += written;
    if (failed_ || unsent_ < kWriteBackStep) return;
    unsent_ = 0;
    (void)sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool StagedFile::commit()
{
    if (fd_ < 0) return false;
    dos::detail::StagedFile file{fd_, staged_};
    // A full disk may show only when the data go to the disk, so that answer counts too.
    const bool written = flushBuffer();
    fd_ = -1;
    if (!written || dos::detail::syncAndClose(file) != 0 || ::rename(file.path.c_str(), target_.c_str()) != 0) {
        dos::detail::discardStagedFile(file);
        staged_.clear();
        return false;
    }
    dos::detail::stagedFileCommitted(file.path);
    staged_.clear();
    return true;
}

void StagedFile::abandon()
{
    if (fd_ < 0 && staged_.empty()) return;
    dos::detail::StagedFile file{fd_, staged_};
    dos::detail::discardStagedFile(file);
    fd_ = -1;
    staged_.clear();
    buffer_.clear();
}

bool writeFile(std::string_view path, std::span<const Byte> bytes)
{
    StagedFile file;
    return file.open(path) && file.write(bytes) && file.commit();
}

bool makeFolders(std::string_view path)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string folder(path.substr(0, at));
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return path.empty() || (::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

} // namespace karsel::host
