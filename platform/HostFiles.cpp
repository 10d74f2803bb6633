// Whole host files read and written with plain POSIX calls, for the tools' command lines.
#include "platform/HostFiles.h"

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
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<Bytes> bytes = readAll(fd);
    ::close(fd);
    return bytes;
}

std::optional<Bytes> readStandardInput() { return readAll(STDIN_FILENO); }

bool writeFile(std::string_view path, std::span<const Byte> bytes)
{
    const int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A full disk may show only at close, so its answer counts too.
    const bool closed = ::close(fd) == 0;
    return done == bytes.size() && closed;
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
