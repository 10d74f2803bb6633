// DOS file handles on host file descriptors: open with access and sharing bytes, create, read,
// write, seek, close, commit, locks, delete, rename and attributes. Writes to a regular file
// collect in a buffer of the handle and go to the host when anything could see the difference.
#include "platform/Break.h"
#include "platform/Console.h"
#include "platform/DosState.h"
#include "platform/Fault.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace karsel::dos {
using namespace detail;
namespace {

enum class Role : std::uint8_t { file, stdIn, stdOut, stdErr, reserved };

// What the handles of one opening share (duplicates share it with the handle they copy, as DOS
// handles share their file entry): the file position, the writes not yet handed to the host,
// and what the last look at other programs' locks found. Only regular files get one; their
// transfers name the position themselves, so the host's own file position is never asked.
struct Channel {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t pos = 0;
    // The pending writes as ranges of the file that do not touch one another, by offset; a later
    // write over an earlier one has replaced its bytes, so the order they go out in is free.
    std::map<std::uint64_t, std::vector<std::uint8_t>> pending;
    std::size_t pendingBytes = 0;
    enum class Locks : std::uint8_t { unknown, none, some } othersLock = Locks::unknown;
    Error flushError = err::none;  // a flush that failed or came up short, told at close or commit
    // Read ahead: only for an opening that keeps every other writer out (deny write or deny all,
    // with sharing installed), so that no one but its own handles can change the bytes kept.
    bool readsAhead = false;
    std::uint64_t aheadAt = 0;
    std::vector<std::uint8_t> ahead;
    bool aheadToEnd = false;  // the fetch came up short: the file ends where the bytes kept end
};

// The bytes fetched ahead are no longer the file's (a write, a flush, a lock change).
void dropAhead(Channel& c)
{
    c.ahead.clear();
    c.aheadToEnd = false;
}

// Reads of fewer bytes fetch this many ahead, where the opening allows it.
constexpr std::size_t kReadAhead = 64 * 1024;

// Small writes are gathered up to this many bytes; a larger one goes to the host at once.
constexpr std::size_t kWriteBuffer = 64 * 1024;

struct OpenFile {
    bool inUse = false;
    int fd = -1;
    Role role = Role::file;
    bool device = false;
    bool raw = false;
    std::uint8_t accessByte = 0;
    char drive = 'C';
    std::string host;  // the file faults are counted under (a staged file's target)
    std::uint64_t serial = 0;
    std::shared_ptr<Channel> channel;  // regular files only
};

bool isCharDevice(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

std::array<OpenFile, handleCount>& table()
{
    static std::array<OpenFile, handleCount> t = [] {
        std::array<OpenFile, handleCount> a{};
        const Role roles[] = {Role::stdIn, Role::stdOut, Role::stdErr};
        for (int i = 0; i < 3; ++i) {
            a[static_cast<std::size_t>(i)] = OpenFile{true, i, roles[i], isCharDevice(i), false, 2, 'C', {}, 0, nullptr};
        }
        a[3] = OpenFile{true, -1, Role::reserved, true, false, 2, 'C', {}, 0, nullptr};
        a[4] = a[3];
        return a;
    }();
    return t;
}

// Standard handles are looked at each time: a test or a program may redirect them.
bool isDevice(const OpenFile& f) { return f.role == Role::file ? f.device : isCharDevice(f.fd); }

OpenFile* entry(Handle h)
{
    if (h >= handleCount) return nullptr;
    OpenFile& f = table()[h];
    return f.inUse && f.role != Role::reserved ? &f : nullptr;
}

// ---- The write buffer ---------------------------------------------------------------------

// Handles whose channel holds pending bytes may exist (a quick way past the table).
int& dirtyChannels()
{
    static int n = 0;
    return n;
}

// Hands the pending ranges to the host. A failure or a short transfer (a full disk) is kept for
// the next close or commit; what did not go is dropped, as a full disk drops it.
void flushChannel(int fd, Channel& c)
{
    c.othersLock = Channel::Locks::unknown;
    dropAhead(c);
    if (c.pending.empty()) return;
    for (const auto& [at, bytes] : c.pending) {
        if (c.flushError) break;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                c.flushError = (w < 0 && errno != ENOSPC) ? fromErrno(errno) : err::writeFault;
                break;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    c.pending.clear();
    c.pendingBytes = 0;
    --dirtyChannels();
}

void flushEntry(OpenFile& f)
{
    if (f.channel && !f.channel->pending.empty()) flushChannel(f.fd, *f.channel);
}

// Puts a write at `at` among the pending ranges: appended to the range it continues, copied over
// the one it falls inside, or merged with every range it touches (its own bytes on top).
void addPending(Channel& c, std::uint64_t at, std::span<const std::uint8_t> bytes)
{
    const std::uint64_t end = at + bytes.size();
    auto first = c.pending.upper_bound(at);
    if (first != c.pending.begin()) {
        auto before = std::prev(first);
        if (before->first + before->second.size() >= at) first = before;
    }
    auto last = first;
    while (last != c.pending.end() && last->first <= end) ++last;
    c.pendingBytes += bytes.size();
    if (first == last) {
        c.pending.emplace(at, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return;
    }
    std::vector<std::uint8_t>& into = first->second;
    const std::uint64_t start = first->first;
    if (std::next(first) == last && start <= at) {
        // The common cases: the range goes on, or is written over inside.
        if (start + into.size() < end) into.resize(end - start);
        std::copy(bytes.begin(), bytes.end(), into.begin() + static_cast<std::ptrdiff_t>(at - start));
        return;
    }
    const std::uint64_t low = std::min(start, at);
    const std::uint64_t high = std::max(end, std::prev(last)->first + std::prev(last)->second.size());
    std::vector<std::uint8_t> merged(high - low);
    for (auto it = first; it != last; ++it)
        std::copy(it->second.begin(), it->second.end(), merged.begin() + static_cast<std::ptrdiff_t>(it->first - low));
    std::copy(bytes.begin(), bytes.end(), merged.begin() + static_cast<std::ptrdiff_t>(at - low));
    c.pending.erase(first, last);
    c.pending.emplace(low, std::move(merged));
}

// Every handle on the same host file as c (c's own too): what one of them reads, sizes or locks
// must see what the others wrote.
void flushSameFile(const Channel& c)
{
    if (dirtyChannels() == 0) return;
    for (OpenFile& f : table())
        if (f.inUse && f.channel && f.channel->device == c.device && f.channel->inode == c.inode) flushEntry(f);
}

// The other handles on c's file that hold pending bytes hand them over, so that a write through
// c lands after theirs, in the order the program made them.
void flushOthersOnFile(const Channel& c)
{
    if (dirtyChannels() <= (c.pending.empty() ? 0 : 1)) return;
    for (OpenFile& f : table())
        if (f.inUse && f.channel && f.channel.get() != &c && f.channel->device == c.device &&
            f.channel->inode == c.inode)
            flushEntry(f);
}

// The next transfer of every handle on c's file looks at other programs' locks again.
void forgetLockChecks(const Channel& c)
{
    for (OpenFile& f : table())
        if (f.inUse && f.channel && f.channel->device == c.device && f.channel->inode == c.inode)
        {
            f.channel->othersLock = Channel::Locks::unknown;
            dropAhead(*f.channel);
        }
}

void flushAtExit() { detail::flushAllWrites(); }

// The first pending byte of a channel: from now on the exit must hand them over.
void becomeDirty()
{
    static const bool registered = std::atexit(flushAtExit) == 0;
    (void)registered;
    ++dirtyChannels();
}

// A channel for a regular file; none for devices, pipes and the like.
std::shared_ptr<Channel> channelFor(const struct stat& st)
{
    if (!S_ISREG(st.st_mode)) return nullptr;
    auto c = std::make_shared<Channel>();
    c->device = st.st_dev;
    c->inode = st.st_ino;
    return c;
}

Result<Handle> registerFile(OpenFile file)
{
    static std::uint64_t serials = 0;
    auto& t = table();
    for (std::size_t i = 5; i < t.size(); ++i) {
        if (!t[i].inUse) {
            file.inUse = true;
            file.serial = ++serials;
            t[i] = std::move(file);
            return {static_cast<Handle>(i), err::none};
        }
    }
    ::close(file.fd);
    return {0, err::tooManyOpenFiles};
}

bool readOnlyMode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// The same for a name just resolved: its entry as the look-up saw it, unless that is a link,
// whose target is looked at.
bool readOnlyEntry(const HostName& h)
{
    if (h.entryMode == 0 || S_ISLNK(h.entryMode)) return readOnlyMode(h.path);
    return !S_ISDIR(h.entryMode) && (h.entryMode & S_IWUSR) == 0;
}

Error faultError(const fault::Rule& rule, Error otherwise)
{
    return rule.value ? static_cast<Error>(*rule.value) : otherwise;
}

// ---- Sharing between processes ------------------------------------------------------------
// Each open takes shared locks on marker bytes far beyond any DOS file offset: one for "open
// for reading", one for "open for writing" and one for each mode it denies. A conflicting open
// finds a marker held by another open file description.

constexpr off_t markerBase = off_t{1} << 40;
enum Marker : int { openRead = 0, openWrite = 1, deniesRead = 2, deniesWrite = 3 };

// A lock request of one kind over a byte range from the start of the file.
struct flock rangeLock(short type, off_t start, off_t length)
{
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fl;
}

// True when another open file description holds a lock on part of the range.
bool lockedByOthers(int fd, off_t start, off_t length)
{
    struct flock fl = rangeLock(F_WRLCK, start, length);
    return length > 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

bool othersHold(int fd, Marker m) { return lockedByOthers(fd, markerBase + m, 1); }

bool holdMarker(int fd, Marker m)
{
    struct flock fl = rangeLock(F_RDLCK, markerBase + m, 1);
    // A descriptor that cannot read (a write-only host file) cannot hold markers: no sharing.
    return fcntl(fd, F_OFD_SETLK, &fl) == 0 || errno == EBADF;
}

// Takes the markers of this open and checks those of the others; 32 on a conflict. noneHeld:
// no other open holds any lock on the file, markers or records, which also answers the new
// handle's first look at record locks.
Error share(int fd, std::uint8_t accessByte, bool& noneHeld)
{
    noneHeld = false;
    int acc = accessByte & 7;
    int mode = accessByte & 0x70;
    bool reads = acc == 0 || acc == 2;
    bool writes = acc == 1 || acc == 2;
    bool denyR = mode == access::denyAll || mode == access::denyRead;
    bool denyW = mode == access::denyAll || mode == access::denyWrite;
    if ((reads && !holdMarker(fd, openRead)) || (writes && !holdMarker(fd, openWrite)) ||
        (denyR && !holdMarker(fd, deniesRead)) || (denyW && !holdMarker(fd, deniesWrite)))
        return err::sharingViolation;
    // One look at the whole file first: with no other open of it there is nothing to check.
    if (!lockedByOthers(fd, 0, markerBase + 4)) {
        noneHeld = true;
        return err::none;
    }
    if ((reads && othersHold(fd, deniesRead)) || (writes && othersHold(fd, deniesWrite)) ||
        (denyR && othersHold(fd, openRead)) || (denyW && othersHold(fd, openWrite)))
        return err::sharingViolation;
    return err::none;
}

// True when another open holds a lock on the n bytes at the position. Whether others hold any
// record lock at all is looked at once per state of the handle (until a seek moves it, a lock
// changes in this program or its bytes go to the host); only when some do is each transfer's
// own range looked at.
bool rangeBusy(const OpenFile& f, std::size_t n)
{
    if (!shareInstalled() || isDevice(f)) return false;
    if (!f.channel) {
        off_t pos = lseek(f.fd, 0, SEEK_CUR);
        return pos >= 0 && lockedByOthers(f.fd, pos, static_cast<off_t>(n));
    }
    Channel& c = *f.channel;
    if (c.othersLock == Channel::Locks::unknown)
        c.othersLock = lockedByOthers(f.fd, 0, markerBase) ? Channel::Locks::some : Channel::Locks::none;
    return c.othersLock == Channel::Locks::some &&
           lockedByOthers(f.fd, static_cast<off_t>(c.pos), static_cast<off_t>(n));
}

// ---- Transfers ----------------------------------------------------------------------------

// Regular files give all they have at once; a pipe or terminal gives what has come so far.
// `at`: the file offset of a regular file's transfer (its handle keeps the position).
Result<std::size_t> readFd(int fd, std::span<std::uint8_t> buffer, bool regular, std::optional<std::uint64_t> at = {})
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t r = at ? ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(*at + done))
                       : ::read(fd, buffer.data() + done, buffer.size() - done);
        if (r < 0 && errno == EINTR) {
            ctrlbreak::poll();
            continue;
        }
        if (r < 0) return {done, done ? err::none : fromErrno(errno)};
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
        if (!regular) break;
    }
    return {done, err::none};
}

Result<std::size_t> writeFd(int fd, std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> at = {})
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = at ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(*at + done))
                       : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == ENOSPC) break;  // a full disk: fewer bytes, no error
        if (w < 0) return {done, done ? err::none : fromErrno(errno)};
        if (w == 0) break;
        done += static_cast<std::size_t>(w);
    }
    return {done, err::none};
}

Result<std::size_t> readDevice(OpenFile& f, std::span<std::uint8_t> buffer)
{
    if (f.role == Role::stdIn && isatty(f.fd)) {
        console::flush();
        std::size_t n = 0;
        if (f.raw) {
            while (n < buffer.size()) {
                auto b = console::readRawByte();
                if (!b) break;
                buffer[n++] = *b;
            }
            return {n, err::none};
        }
    }
    if (f.role == Role::stdIn) console::flush();
    struct stat st;
    return readFd(f.fd, buffer, fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode));
}

Result<Handle> openResolved(const HostName& host, char driveLetter, std::uint8_t accessByte, int flags)
{
    int fd = ::open(host.path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return {0, fromErrno(errno)};
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const Error e = fromErrno(errno);
        ::close(fd);
        return {0, e};
    }
    bool noneHeld = false;
    if (shareInstalled() && !S_ISCHR(st.st_mode)) {
        if (Error e = share(fd, accessByte, noneHeld)) {
            ::close(fd);
            return {0, e};
        }
    }
    OpenFile f;
    f.fd = fd;
    f.device = S_ISCHR(st.st_mode);
    f.accessByte = accessByte;
    f.drive = driveLetter;
    f.host = host.path;
    f.channel = channelFor(st);
    if (f.channel && noneHeld) f.channel->othersLock = Channel::Locks::none;
    const int mode = accessByte & 0x70;
    if (f.channel && shareInstalled() && (mode == access::denyWrite || mode == access::denyAll))
        f.channel->readsAhead = true;
    return registerFile(std::move(f));
}

// A seek on a regular file only sets the position its transfers name; one from the end needs the
// size, with every handle's writes in it.
Result<std::uint32_t> channelSeek(OpenFile& f, std::int32_t offset, SeekFrom from)
{
    Channel& c = *f.channel;
    std::int64_t base = from == SeekFrom::current ? static_cast<std::int64_t>(c.pos) : 0;
    if (from == SeekFrom::end) {
        flushSameFile(c);
        struct stat st;
        if (fstat(f.fd, &st) != 0) return {0, fromErrno(errno)};
        base = st.st_size;
    }
    const std::int64_t target = from == SeekFrom::start ? std::int64_t{static_cast<std::uint32_t>(offset)} : base + offset;
    if (target < 0) return {0, err::seekError};
    c.pos = static_cast<std::uint64_t>(target);
    return {static_cast<std::uint32_t>(c.pos), err::none};
}

// A write to a regular file: kept with the pending writes, or handed over at once when large.
Result<std::size_t> bufferedWrite(OpenFile& f, std::span<const std::uint8_t> bytes)
{
    Channel& c = *f.channel;
    dropAhead(c);
    flushOthersOnFile(c);
    if (c.pendingBytes + bytes.size() > kWriteBuffer) flushEntry(f);
    if (bytes.size() >= kWriteBuffer) {
        auto r = writeFd(f.fd, bytes, c.pos);
        c.pos += r.value;
        return r;
    }
    if (c.pending.empty()) becomeDirty();
    addPending(c, c.pos, bytes);
    c.pos += bytes.size();
    return {bytes.size(), err::none};
}

// A read where no one else can write: from the bytes fetched ahead while the position is among
// them, else a fetch of kReadAhead bytes at the position (a large read goes to the host whole).
Result<std::size_t> readAhead(OpenFile& f, std::span<std::uint8_t> buffer)
{
    Channel& c = *f.channel;
    std::size_t done = 0;
    while (done < buffer.size()) {
        if (c.pos >= c.aheadAt && c.pos < c.aheadAt + c.ahead.size()) {
            const std::size_t from = static_cast<std::size_t>(c.pos - c.aheadAt);
            const std::size_t n = std::min(buffer.size() - done, c.ahead.size() - from);
            std::copy_n(c.ahead.begin() + static_cast<std::ptrdiff_t>(from), n, buffer.begin() + static_cast<std::ptrdiff_t>(done));
            done += n;
            c.pos += n;
            continue;
        }
        // At the end that the last fetch found there is nothing more to read.
        if (c.aheadToEnd && c.pos >= c.aheadAt) break;
        if (buffer.size() - done >= kReadAhead) {
            auto r = readFd(f.fd, buffer.subspan(done), true, c.pos);
            c.pos += r.value;
            return {done + r.value, done ? err::none : r.error};
        }
        c.ahead.resize(kReadAhead);
        auto r = readFd(f.fd, c.ahead, true, c.pos);
        c.ahead.resize(r.value);
        c.aheadAt = c.pos;
        c.aheadToEnd = r.ok() && r.value < kReadAhead;
        if (!r.ok()) return {done, done ? err::none : r.error};
        if (r.value == 0) break;
    }
    return {done, err::none};
}

// The error a flush kept for the handle, told once.
Error takeFlushError(OpenFile& f)
{
    if (!f.channel) return err::none;
    return std::exchange(f.channel->flushError, err::none);
}

} // namespace

namespace detail {

Result<Adopted> adoptFile(int fd, char driveLetter, std::string faultPath)
{
    OpenFile f;
    f.fd = fd;
    f.accessByte = access::readWrite;
    f.drive = driveLetter;
    f.host = std::move(faultPath);
    struct stat st;
    if (fstat(fd, &st) == 0) f.channel = channelFor(st);
    auto r = registerFile(std::move(f));
    if (!r.ok()) return {{}, r.error};
    return {Adopted{r.value, table()[r.value].serial}, err::none};
}

bool stillOpen(Handle h, std::uint64_t serial)
{
    const OpenFile* f = entry(h);
    return f && f->serial == serial;
}

void flushAllWrites()
{
    if (dirtyChannels() == 0) return;
    for (OpenFile& f : table())
        if (f.inUse) flushEntry(f);
}

} // namespace detail

Result<Handle> open(std::string_view name, std::uint8_t accessByte)
{
    int acc = accessByte & 7;
    if (acc > 2 || (accessByte & 0x70) > access::denyNone) return {0, err::invalidAccess};
    if (!atLeast(3, 0) && accessByte > 2) return {0, err::invalidAccess};
    flushAllWrites();
    auto p = parse(name);
    if (!p.ok()) return {0, p.error};
    auto h = resolve(p.value, acc != 0);
    if (!h.ok()) return {0, h.error};
    if (auto* rule = fault::hit(fault::Op::open, h.value.path)) return {0, faultError(*rule, err::accessDenied)};
    if (!h.value.exists) return {0, err::fileNotFound};
    if (h.value.isDirectory) return {0, err::accessDenied};
    if (acc != 0 && readOnlyEntry(h.value)) return {0, err::accessDenied};
    // The host file is opened for reading too where it can be, so that it can hold the sharing
    // markers; the DOS access byte alone decides what the handle may do.
    if (acc == 0) return openResolved(h.value, p.value.drive, accessByte, O_RDONLY);
    auto r = openResolved(h.value, p.value.drive, accessByte, O_RDWR);
    if (r.error != err::accessDenied) return r;
    return openResolved(h.value, p.value.drive, accessByte, O_WRONLY);
}

Result<Handle> create(std::string_view name, std::uint8_t attributes)
{
    flushAllWrites();
    auto p = parse(name);
    if (!p.ok()) return {0, p.error};
    if (p.value.parts.empty()) return {0, err::accessDenied};
    auto h = resolve(p.value, true);
    if (!h.ok()) return {0, h.error};
    if (auto* rule = fault::hit(fault::Op::create, h.value.path)) return {0, faultError(*rule, err::accessDenied)};
    if (h.value.isDirectory || (h.value.exists && readOnlyEntry(h.value))) return {0, err::accessDenied};
    h.value.path = newFilePath(h.value);
    beforeChange(h.value.path);
    // Emptied only after the sharing check, so a file that another program holds stays whole.
    auto r = openResolved(h.value, p.value.drive, access::readWrite, O_RDWR | O_CREAT);
    if (!r.ok()) return r;
    afterChange(h.value.path, true);
    OpenFile& f = table()[r.value];
    if (!f.device && ftruncate(f.fd, 0) != 0) {
        Error e = fromErrno(errno);
        (void)close(r.value);
        return {0, e};
    }
    if (attributes & attr::readOnly) {
        struct stat st;
        if (fstat(f.fd, &st) == 0) fchmod(f.fd, st.st_mode & ~mode_t{0222});
    }
    return r;
}

Result<UniqueFile> createUnique(std::string_view directory, std::uint8_t attributes)
{
    if (!atLeast(3, 0)) return {{}, err::invalidFunction};
    auto p = parse(directory.empty() ? std::string_view(".") : directory);
    if (!p.ok()) return {{}, p.error == err::fileNotFound ? err::pathNotFound : p.error};
    auto h = resolve(p.value, true);
    if (!h.ok()) return {{}, h.error};
    if (!h.value.isDirectory) return {{}, err::pathNotFound};
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned seed = static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr)) + ++counter * 104729u;
        std::string made(8, 'A');
        for (char& c : made) {
            c = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[seed % 36];
            seed /= 36;
            seed += counter * 31u;
        }
        HostName target{childPath(h.value.path, made), false, false, false};
        beforeChange(target.path);
        auto r = openResolved(target, p.value.drive, access::readWrite, O_RDWR | O_CREAT | O_EXCL);
        if (r.error == err::accessDenied) continue;  // the name exists: try another
        if (!r.ok()) return {{}, r.error};
        afterChange(target.path, true);
        if (attributes & attr::readOnly) fchmod(table()[r.value].fd, 0444);
        ParsedName full = p.value;
        full.parts.push_back(made);
        return {UniqueFile{r.value, joinDos(full)}, err::none};
    }
    return {{}, err::accessDenied};
}

Result<std::size_t> read(Handle h, std::span<std::uint8_t> buffer)
{
    ctrlbreak::poll();
    OpenFile* f = entry(h);
    if (!f) return {0, err::invalidHandle};
    if ((f->accessByte & 7) == 1) return {0, err::accessDenied};
    if (f->role == Role::stdIn || isDevice(*f)) return readDevice(*f, buffer);
    if (auto* rule = fault::hit(fault::Op::read, f->host)) {
        std::size_t limit = rule->value ? *rule->value : buffer.size() / 2;
        buffer = buffer.first(std::min(limit, buffer.size()));
    }
    if (f->channel) flushSameFile(*f->channel);
    if (rangeBusy(*f, buffer.size())) return {0, err::lockViolation};
    if (!f->channel) return readFd(f->fd, buffer, false);
    if (f->channel->readsAhead) return readAhead(*f, buffer);
    auto r = readFd(f->fd, buffer, true, f->channel->pos);
    f->channel->pos += r.value;
    return r;
}

Result<std::size_t> write(Handle h, std::span<const std::uint8_t> bytes)
{
    ctrlbreak::poll();
    OpenFile* f = entry(h);
    if (!f) return {0, err::invalidHandle};
    if ((f->accessByte & 7) == 0) return {0, err::accessDenied};
    if (f->role == Role::stdOut) {
        console::write(bytes);
        return {bytes.size(), err::none};
    }
    if (f->role == Role::stdErr) {
        console::writeError(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return {bytes.size(), err::none};
    }
    if (isDevice(*f)) return writeFd(f->fd, bytes);
    if (bytes.empty()) {
        if (f->channel) {
            flushSameFile(*f->channel);
            dropAhead(*f->channel);
        }
        off_t pos = f->channel ? static_cast<off_t>(f->channel->pos) : lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return {0, fromErrno(errno)};
        return {0, err::none};
    }
    std::size_t want = bytes.size();
    if (auto* rule = fault::hit(fault::Op::write, f->host)) {
        std::size_t limit = rule->value ? *rule->value : bytes.size() / 2;
        want = std::min(limit, bytes.size());
    }
    if (rangeBusy(*f, bytes.size())) return {0, err::lockViolation};
    if (!f->channel) return writeFd(f->fd, bytes.first(want));
    return bufferedWrite(*f, bytes.first(want));
}

Result<std::size_t> readFully(Handle h, std::span<std::uint8_t> buffer)
{
    std::size_t got = 0;
    while (got < buffer.size()) {
        const auto r = read(h, buffer.subspan(got));
        if (!r.ok()) return {got, r.error};
        if (r.value == 0) break;
        got += r.value;
    }
    return {got, err::none};
}

Error writeFully(Handle h, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return err::none;
    // One write: a short count is the disk filling up, which a second try would not mend.
    const auto r = write(h, bytes);
    if (!r.ok()) return r.error;
    return r.value == bytes.size() ? err::none : err::writeFault;
}

Result<std::uint32_t> seek(Handle h, std::int32_t offset, SeekFrom from)
{
    OpenFile* f = entry(h);
    if (!f) return {0, err::invalidHandle};
    if (auto* rule = fault::hit(fault::Op::seek, f->host)) return {0, faultError(*rule, err::seekError)};
    if (isDevice(*f)) return {0, err::none};
    if (f->channel) return channelSeek(*f, offset, from);
    off_t target = from == SeekFrom::start ? static_cast<off_t>(static_cast<std::uint32_t>(offset)) : offset;
    int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    off_t pos = lseek(f->fd, target, whence);
    if (pos < 0) return {0, errno == EINVAL ? err::seekError : fromErrno(errno)};
    return {static_cast<std::uint32_t>(pos), err::none};
}

Error close(Handle h)
{
    if (h >= handleCount || !table()[h].inUse) return err::invalidHandle;
    OpenFile& f = table()[h];
    Error result = err::none;
    if (f.role == Role::file) {
        // A close that the fault hook fails still releases the handle, as a failed flush would.
        if (auto* rule = fault::hit(fault::Op::close, f.host)) result = faultError(*rule, err::generalFailure);
        flushEntry(f);
        if (Error e = takeFlushError(f); e && result == err::none) result = e;
        if (::close(f.fd) != 0 && result == err::none) result = fromErrno(errno);
    } else if (f.role == Role::stdOut) {
        console::flush();
    }
    f = OpenFile{};
    return result;
}

Error commit(Handle h)
{
    OpenFile* f = entry(h);
    if (!f) return err::invalidHandle;
    if (!atLeast(3, 30)) return err::invalidFunction;
    if (auto* rule = fault::hit(fault::Op::commit, f->host)) return faultError(*rule, err::generalFailure);
    if (f->role == Role::stdOut) console::flush();
    if (isDevice(*f)) return err::none;
    flushEntry(*f);
    if (Error e = takeFlushError(*f)) return e;
    return fsync(f->fd) == 0 ? err::none : fromErrno(errno);
}

Error truncate(Handle h) { return write(h, {}).error; }

Result<Handle> duplicate(Handle h)
{
    OpenFile* f = entry(h);
    if (!f) return {0, err::invalidHandle};
    int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return {0, fromErrno(errno)};
    OpenFile copy = *f;
    copy.fd = fd;
    if (copy.role != Role::file) copy.role = f->role;
    return registerFile(std::move(copy));
}

Result<std::uint16_t> deviceInfo(Handle h)
{
    OpenFile* f = entry(h);
    if (!f) return {0, err::invalidHandle};
    if (!isDevice(*f)) return {static_cast<std::uint16_t>(f->drive - 'A'), err::none};
    std::uint16_t info = 0x80 | 0x40;
    if (f->role == Role::stdIn) info |= 0x01;
    if (f->role == Role::stdOut) info |= 0x02;
    if (f->raw) info |= 0x20;
    return {info, err::none};
}

Error setDeviceInfo(Handle h, std::uint16_t info)
{
    OpenFile* f = entry(h);
    if (!f) return err::invalidHandle;
    if (!isDevice(*f)) return err::invalidFunction;
    f->raw = (info & 0x20) != 0;
    return err::none;
}

namespace {
Error lockRange(Handle h, std::uint32_t offset, std::uint32_t length, short type)
{
    OpenFile* f = entry(h);
    if (!f) return err::invalidHandle;
    if (!shareInstalled()) return err::invalidFunction;
    if (isDevice(*f)) return err::none;
    // What was written before the lock changes goes to the host before it, and every handle on
    // the file looks at the locks again.
    if (f->channel) {
        flushSameFile(*f->channel);
        forgetLockChecks(*f->channel);
    }
    // A write lock needs a descriptor that can write; a read-only file takes a read lock, which
    // still keeps other programs' transfers and write locks out.
    if (type == F_WRLCK && (fcntl(f->fd, F_GETFL) & O_ACCMODE) == O_RDONLY) type = F_RDLCK;
    struct flock fl = rangeLock(type, offset, length);
    if (fcntl(f->fd, F_OFD_SETLK, &fl) == 0) return err::none;
    return (errno == EAGAIN || errno == EACCES) ? err::lockViolation : fromErrno(errno);
}
} // namespace

Error lock(Handle h, std::uint32_t offset, std::uint32_t length) { return lockRange(h, offset, length, F_WRLCK); }
Error unlock(Handle h, std::uint32_t offset, std::uint32_t length) { return lockRange(h, offset, length, F_UNLCK); }

Error remove(std::string_view name)
{
    flushAllWrites();
    auto h = lookUp(name, true);
    if (!h.ok()) return h.error;
    if (auto* rule = fault::hit(fault::Op::remove, h.value.path)) return faultError(*rule, err::accessDenied);
    if (!h.value.exists) return err::fileNotFound;
    if (h.value.isDirectory || readOnlyEntry(h.value)) return err::accessDenied;
    beforeChange(h.value.path);
    if (unlink(h.value.path.c_str()) != 0) return fromErrno(errno);
    afterChange(h.value.path, false);
    return err::none;
}

Error rename(std::string_view from, std::string_view to)
{
    flushAllWrites();
    auto a = parse(from);
    if (!a.ok()) return a.error;
    auto b = parse(to);
    if (!b.ok()) return b.error == err::fileNotFound ? err::accessDenied : b.error;
    if (a.value.drive != b.value.drive) return err::notSameDevice;
    auto ha = resolve(a.value, true);
    if (!ha.ok()) return ha.error;
    if (auto* rule = fault::hit(fault::Op::rename, ha.value.path)) return faultError(*rule, err::accessDenied);
    if (!ha.value.exists || a.value.parts.empty()) return err::fileNotFound;
    auto hb = resolve(b.value, true);
    if (!hb.ok()) return hb.error;
    if (hb.value.exists || b.value.parts.empty()) return err::accessDenied;
    const std::string newPath = newFilePath(hb.value);
    beforeChange(ha.value.path);
    beforeChange(newPath);
    const bool moved = renameat2(AT_FDCWD, ha.value.path.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0 ||
                       (errno == EINVAL && ::rename(ha.value.path.c_str(), newPath.c_str()) == 0);
    if (!moved) return fromErrno(errno);
    afterRename(ha.value.path, newPath);
    return err::none;
}

Result<std::uint8_t> getAttributes(std::string_view name)
{
    flushAllWrites();
    auto h = lookUp(name, false);
    if (!h.ok()) return {0, h.error};
    if (!h.value.exists) return {0, err::fileNotFound};
    if (h.value.isDirectory) return {attr::directory, err::none};
    return {static_cast<std::uint8_t>(attr::archive | (readOnlyEntry(h.value) ? attr::readOnly : 0)), err::none};
}

Error setAttributes(std::string_view name, std::uint8_t attributes)
{
    flushAllWrites();
    auto h = lookUp(name, true);
    if (!h.ok()) return h.error;
    if (!h.value.exists) return err::fileNotFound;
    if (attributes & (attr::volume | attr::directory)) return err::accessDenied;
    if (h.value.isDirectory) return err::none;
    struct stat st;
    if (stat(h.value.path.c_str(), &st) != 0) return fromErrno(errno);
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & attr::readOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    return chmod(h.value.path.c_str(), mode) == 0 ? err::none : fromErrno(errno);
}

} // namespace karsel::dos
