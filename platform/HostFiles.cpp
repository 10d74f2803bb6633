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

bool writeFile(std::string_view path, std::span<const Byte> bytes)
{
    dos::detail::StagedFile file;
    if (dos::detail::createStagedFile(std::string(path), file) != 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A full disk may show only when the data go to the disk, so that answer counts too.
    if (done != bytes.size() || dos::detail::syncAndClose(file) != 0 ||
        ::rename(file.path.c_str(), std::string(path).c_str()) != 0) {
        dos::detail::discardStagedFile(file);
        return false;
    }
    return true;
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
