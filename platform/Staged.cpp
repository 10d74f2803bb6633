// Staged outputs: the new file beside the target, its DOS handle, and the commit by flush and
// rename (one output, or several as one) or the abandon by removal.
#include "platform/Staged.h"

#include "platform/DosState.h"
#include "platform/Fault.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karsel::dos {
using namespace detail;

namespace {

constexpr std::string_view kStagedMarker = ".~karsel-staged-";

// "<name>.~karsel-staged-<process>-<serial>", the name cut so that the whole fits a host name.
std::string stagedName(std::string_view targetName, unsigned serial)
{
    const std::string suffix =
        std::string(kStagedMarker) + std::to_string(::getpid()) + "-" + std::to_string(serial);
    return std::string(targetName.substr(0, NAME_MAX - suffix.size())) + suffix;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Removes a file this layer made, telling the name layer.
void removeEntry(const std::string& path)
{
    beforeChange(path);
    if (::unlink(path.c_str()) == 0) afterChange(path, false);
}

// Makes a new entry in target's folder under a fresh staged name with make(path), which answers
// 0, or an errno (EEXIST: the name is taken, try the next).
template <class Make> int freshStagedEntry(const std::string& target, std::string& path, Make make)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path = folderOf(target) + stagedName(nameOf(target), ++serial);
        beforeChange(path);
        const int e = make(path);
        if (e == 0) afterChange(path, true);
        if (e != EEXIST) return e;
    }
    return EEXIST;
}

// The staged files of this process not yet committed or abandoned. A program that ends through
// exit (a stop from anywhere, Ctrl-C) removes them on the way out; only a kill leaves one.
struct Pending {
    std::set<std::string> paths;
    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending()
    {
        for (const std::string& p : paths) ::unlink(p.c_str());
    }
};
Pending& pending()
{
    static Pending p;
    return p;
}

Error faultError(const fault::Rule& rule, Error otherwise)
{
    return rule.value ? static_cast<Error>(*rule.value) : otherwise;
}

// 5 when the target's entry cannot be replaced: a folder, or a read-only file (DOS would not
// delete it). A link counts as itself, not as what it points to. entryMode: the entry's mode as
// lstat shows it, 0 when there is none.
Error replaceableMode(mode_t entryMode)
{
    if (S_ISDIR(entryMode)) return err::accessDenied;
    if (S_ISREG(entryMode) && (entryMode & S_IWUSR) == 0) return err::accessDenied;
    return err::none;
}

Error replaceable(const std::string& target)
{
    struct stat st;
    return lstat(target.c_str(), &st) == 0 ? replaceableMode(st.st_mode) : err::none;
}

// The rename over the target, through the fault hook (counted under the target's name).
Error renameOver(const std::string& staged, const std::string& target)
{
    if (auto* rule = fault::hit(fault::Op::rename, target)) return faultError(*rule, err::accessDenied);
    if (Error e = replaceable(target)) return e;
    beforeChange(target);
    if (::rename(staged.c_str(), target.c_str()) != 0) return fromErrno(errno);
    afterRename(staged, target);
    return err::none;
}

} // namespace

namespace detail {

int createStagedFile(const std::string& target, StagedFile& out)
{
    struct stat st;
    return createStagedFile(target, lstat(target.c_str(), &st) == 0 ? st.st_mode : 0, out);
}

int createStagedFile(const std::string& target, unsigned targetMode, StagedFile& out)
{
    int fd = -1;
    const int e = freshStagedEntry(target, out.path, [&fd](const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd < 0 ? errno : 0;
    });
    if (e) return e;
    if (S_ISREG(targetMode)) (void)fchmod(fd, static_cast<mode_t>(targetMode & 0777));
    out.fd = fd;
    pending().paths.insert(out.path);
    return 0;
}

int syncAndClose(StagedFile& file)
{
    int e = fsync(file.fd) == 0 ? 0 : errno;
    if (::close(file.fd) != 0 && !e) e = errno;
    file.fd = -1;
    return e;
}

void discardStagedFile(StagedFile& file)
{
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (file.path.empty()) return;
    removeEntry(file.path);
    pending().paths.erase(file.path);
}

void stagedFileCommitted(const std::string& path) { pending().paths.erase(path); }

} // namespace detail

Result<StagedOutput> stageOutput(std::string_view target, std::uint8_t attributes)
{
    auto p = parse(target);
    if (!p.ok()) return {{}, p.error};
    if (p.value.parts.empty()) return {{}, err::accessDenied};
    auto h = resolve(p.value, true);
    if (!h.ok()) return {{}, h.error};
    if (auto* rule = fault::hit(fault::Op::create, h.value.path)) return {{}, faultError(*rule, err::accessDenied)};
    if (h.value.isDirectory) return {{}, err::accessDenied};
    // What the look-up just saw of the target's entry decides; the rename looks again.
    const std::string path = newFilePath(h.value);
    if (Error e = replaceableMode(h.value.entryMode)) return {{}, e};
    StagedFile file;
    if (int e = createStagedFile(path, h.value.entryMode, file)) return {{}, fromErrno(e)};
    if (attributes & attr::readOnly) {
        // Read-only from the start, as DOS makes it; the handle still writes.
        struct stat st;
        if (fstat(file.fd, &st) == 0) (void)fchmod(file.fd, st.st_mode & ~mode_t{0222});
    }
    const int dup = fcntl(file.fd, F_DUPFD_CLOEXEC, 3);
    auto adopted = dup < 0 ? Result<Adopted>{{}, fromErrno(errno)} : adoptFile(dup, p.value.drive, path);
    if (!adopted.ok()) {
        discardStagedFile(file);
        return {{}, adopted.error};
    }
    StagedOutput out;
    out.handle_ = adopted.value.handle;
    out.serial_ = adopted.value.serial;
    out.fd_ = file.fd;
    out.target_ = path;
    out.staged_ = std::move(file.path);
    return {std::move(out), err::none};
}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept { *this = std::move(other); }

StagedOutput& StagedOutput::operator=(StagedOutput&& other) noexcept
{
    if (this != &other) {
        abandon();
        handle_ = other.handle_;
        serial_ = other.serial_;
        fd_ = other.fd_;
        target_ = std::move(other.target_);
        staged_ = std::move(other.staged_);
        other.fd_ = -1;
        other.serial_ = 0;
        other.staged_.clear();
    }
    return *this;
}

StagedOutput::~StagedOutput() { abandon(); }

void StagedOutput::closeHandle(Error* result)
{
    if (!stillOpen(handle_, serial_)) return;
    const Error e = close(handle_);
    if (result && !*result) *result = e;
}

Error StagedOutput::flush(Sync sync)
{
    if (sync == Sync::none) {
        const int e = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return e ? fromErrno(e) : err::none;
    }
    if (auto* rule = fault::hit(fault::Op::commit, target_)) return faultError(*rule, err::generalFailure);
    StagedFile file{fd_, staged_};
    const int e = syncAndClose(file);
    fd_ = file.fd;
    return e ? fromErrno(e) : err::none;
}

void StagedOutput::startWriteBack() const
{
    if (fd_ >= 0) (void)sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void StagedOutput::release()
{
    fd_ = -1;
    serial_ = 0;
}

void StagedOutput::abandon()
{
    if (!active() && staged_.empty()) return;
    closeHandle(nullptr);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A removal that the hook fails leaves the staged file, as a real failure would; no program
    // takes it for one of its files.
    if (!fault::hit(fault::Op::remove, target_)) removeEntry(staged_);
    release();
    pending().paths.erase(staged_);
    staged_.clear();
}

Error StagedOutput::commit(Sync sync)
{
    StagedOutput* one = this;
    return commitTogether(std::span<StagedOutput* const>(&one, 1), sync);
}

namespace {

// A hard link to each existing target under a staged name, so that a rename that has already
// replaced it can be undone when a later one fails; empty for a target that did not exist.
Error keepOldTargets(std::span<StagedOutput* const> outputs, std::vector<std::string>& kept)
{
    for (StagedOutput* o : outputs) {
        kept.emplace_back();
        struct stat st;
        if (lstat(o->target().c_str(), &st) != 0) continue;
        const int e = freshStagedEntry(o->target(), kept.back(), [o](const std::string& path) {
            return ::link(o->target().c_str(), path.c_str()) == 0 ? 0 : errno;
        });
        if (e) {
            kept.back().clear();
            return fromErrno(e);
        }
    }
    return err::none;
}

void removeKept(const std::vector<std::string>& kept)
{
    for (const std::string& k : kept)
        if (!k.empty()) removeEntry(k);
}

// Puts back the targets of the first `count` outputs, which their renames have replaced.
void undoRenames(std::span<StagedOutput* const> outputs, std::vector<std::string>& kept, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& target = outputs[i]->target();
        if (kept[i].empty()) {
            ::unlink(target.c_str());
        } else if (::rename(kept[i].c_str(), target.c_str()) == 0) {
            kept[i].clear();
        }
    }
}

} // namespace

Error commitTogether(std::span<StagedOutput* const> outputs, StagedOutput::Sync sync)
{
    Error result = err::none;
    for (StagedOutput* o : outputs)
        if (!o->active()) result = err::invalidHandle;
    for (StagedOutput* o : outputs) o->closeHandle(&result);
    for (StagedOutput* o : outputs)
        if (!result) result = o->flush(sync);
    std::vector<std::string> kept;
    if (!result && outputs.size() > 1) result = keepOldTargets(outputs, kept);
    std::size_t renamed = 0;
    for (; !result && renamed < outputs.size(); ++renamed) {
        result = renameOver(outputs[renamed]->staged_, outputs[renamed]->target());
        if (result) break;
        pending().paths.erase(outputs[renamed]->staged_);
        outputs[renamed]->staged_.clear();
        outputs[renamed]->release();
    }
    if (result) {
        undoRenames(outputs, kept, renamed);
        for (StagedOutput* o : outputs) o->abandon();
    }
    removeKept(kept);
    return result;
}

Error writeStaged(std::string_view target, std::span<const std::uint8_t> bytes, StagedOutput::Sync sync)
{
    auto out = stageOutput(target);
    if (!out.ok()) return out.error;
    if (Error e = writeFully(out.value.handle(), bytes)) return e;
    return out.value.commit(sync);
}

bool sameHostFile(std::string_view a, std::string_view b)
{
    flushAllWrites();
    // Mostly the output does not exist yet, and nothing more needs to be looked at.
    auto hb = lookUp(b, false);
    if (!hb.ok() || !hb.value.exists) return false;
    auto ha = lookUp(a, false);
    if (!ha.ok() || !ha.value.exists) return false;
    struct stat sa, sb;
    return ::stat(ha.value.path.c_str(), &sa) == 0 && ::stat(hb.value.path.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isStagedName(std::string_view hostName) { return hostName.find(kStagedMarker) != std::string_view::npos; }

} // namespace karsel::dos
