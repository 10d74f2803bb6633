// The open-file table, the file status and the file operations of the menu programs.
#include "common/Files.h"

#include <array>

#include "common/DOSCALL.h"
#include "common/FilesAux.h"
#include "common/INS.h"
#include "common/INT23.h"
#include "common/NetLock.h"

namespace karsel::common {
namespace {

// The default values describe a free record, so assigning OpenRecord{} is how a slot is released.
struct OpenRecord {
    int dosHandle = -1;
    std::uint8_t inUse = 0;  // 0xFF in use, 0 free
    FileMode mode = FileMode::read;
    bool locked = false;
    bool device = false;
};

bool DefaultRetry(char, std::uint16_t&) { return false; }
void DefaultDone(std::uint16_t) {}

struct FilesState {
    std::array<OpenRecord, kOpenFileCount> table{};
    std::uint16_t status = 0;
    std::uint8_t dosMajor = 0;
    std::uint8_t dosMinor = 0;
    bool share = false;
    String tempDirectory{""};
    DriveRetryHook retry = DefaultRetry;
    DriveDoneHook done = DefaultDone;
    bool started = false;
};

// The single instance is built on first use. Hooks or a temporary folder set before FilesInit are
// lost, since Start resets both.
FilesState& S()
{
    static FilesState s;
    return s;
}

// Indexed by the FileMode value, so the order must follow the enum: readWriteDenyWrite is 4 and
// selects 0x22.
constexpr std::uint8_t kAccessByte[] = {0x00, 0x01, 0x02, 0x40, 0x22};

char UpperLetter(std::uint8_t c) { return static_cast<char>(InsUpper(c)); }
bool IsSeparator(std::uint8_t c) { return c == '\\' || c == '/'; }

// The gate for operations that take a handle. The range is tested before the table is indexed, and
// a bad handle leaves status 6. A good handle leaves the status alone, so each caller sets its own
// result.
OpenRecord* Valid(FileHandle handle)
{
    if (handle < 0 || handle >= kOpenFileCount || S().table[static_cast<std::size_t>(handle)].inUse == 0) {
        S().status = fstatus::invalidHandle;
        return nullptr;
    }
    return &S().table[static_cast<std::size_t>(handle)];
}

// Takes the lowest free record for a DOS handle that was just opened; a character device is
// switched to raw mode. With no free record the DOS file is closed again (status 4).
FileHandle Register(int dosHandle, FileMode mode)
{
    for (std::size_t i = 0; i < S().table.size(); ++i) {
        OpenRecord& r = S().table[i];
        if (r.inUse) continue;
        r = OpenRecord{dosHandle, 0xFF, mode, false, false};
        auto info = dos::deviceInfo(static_cast<dos::Handle>(dosHandle));
        // Bit 0x80 of the device word marks a character device and bit 0x20 selects raw mode. The
        // device flag set here makes ReadBytes fetch single bytes. If the query fails, the handle
        // is treated as an ordinary file.
        if (info.ok() && (info.value & 0x80)) {
            r.device = true;
            (void)dos::setDeviceInfo(static_cast<dos::Handle>(dosHandle), static_cast<std::uint16_t>(info.value | 0x20));
        }
        S().status = 0;
        return static_cast<FileHandle>(i);
    }
    (void)DosClose(dosHandle);
    S().status = fstatus::tooManyFiles;
    return kNoFile;
}

// True for 2.x and 3.20, false for 3.30 and 4.00.
bool CommitNeedsDuplicate() { return S().dosMajor < 3 || (S().dosMajor == 3 && S().dosMinor < 30); }

void Start()
{
    FilesState& s = S();
    s.table = {};
    s.status = 0;
    std::uint16_t v = DosVersion();
    s.dosMajor = static_cast<std::uint8_t>(v & 0xFF);
    s.dosMinor = static_cast<std::uint8_t>(v >> 8);
    // DOS before 3 is not asked and counts as having no sharing. OpenFile and LockFile both depend
    // on this flag.
    s.share = s.dosMajor >= 3 && DosShareInstalled();
    s.tempDirectory.clear();
    s.retry = DefaultRetry;
    s.done = DefaultDone;
    s.started = true;
}

// Makes a drive current (through the drive hooks when it does not become current at once).
bool MakeCurrent(char letter)
{
    // Selecting a drive returns no result, so success is judged by reading the current drive back.
    // The letter must already be upper case or the comparison fails.
    return WithDriveHooks(letter, [letter] {
        DosSelectDrive(letter);
        return DosCurrentDrive() == letter;
    });
}

}  // namespace

namespace {
// The full path name of a name that must not be empty (status 2); false with the status set.
bool NamedPath(const String& name, String& path)
{
    if (name.empty()) {
        S().status = fstatus::emptyName;
        return false;
    }
    FullPathName(name, path);
    // FullPathName sets the status to 0 or 15 on each call, so the status is its result here.
    return S().status == 0;
}
}  // namespace

void FilesInit()
{
    // Later calls do nothing, which keeps open files and installed hooks. FilesRestart skips this
    // test.
    if (S().started) return;
    DosCallInit();
    FilesAuxInit();
    NetLockInit();
    Start();
}

void FilesRestart() { Start(); }

std::uint16_t FileStatus() { return S().status; }
void SetFileStatus(std::uint16_t status) { S().status = status; }

// Works on a copy with positions counted from 1. With WORK as the current directory of D,
// "d:sub/x.txt" loses "d:", gets "D:\" and "WORK\" in front, and ends as "D:\WORK\SUB\X.TXT".
void FullPathName(const String& name, String& path)
{
    String rest(name.view());
    char drive = DosCurrentDrive();
    S().status = 0;
    if (rest.length() >= 2 && InsIsLetter(rest.at(1)) && rest.at(2) == ':') {
        char wanted = UpperLetter(rest.at(1));
        bool ok = MakeCurrent(wanted);
        // The wanted drive was made current only to test it. The former drive is selected again
        // before the result is looked at, so both outcomes go back to it.
        DosSelectDrive(drive);
        if (!ok) {
            S().status = fstatus::invalidDrive;
            path.clear();
            return;
        }
        drive = wanted;
        Delete(rest, 1, 2);
    }
    String built(std::string(1, drive) + ":\\");
    // A name from the root loses its leading separator because built already ends in one: "\X" on
    // drive C gives "C:\X".
    if (!rest.empty() && IsSeparator(rest.at(1))) {
        Delete(rest, 1, 1);
    } else {
        std::string dir;
        // In the root the directory is empty, and skipping it avoids a doubled backslash.
        if (DosGetCurDir(drive, dir) && !dir.empty()) {
            Append(built, dir);
            AppendChar(built, '\\');
        }
    }
    Append(built, rest);
    ReplaceChar(built, '/', '\\');
    UpperFileName(built);
    path.assign(built.view());
}

FileHandle CreateFile(const String& name)
{
    String path;
    if (!NamedPath(name, path)) return kNoFile;
    int dh = DosCreate(path.view(), dos::attr::archive);
    if (dh < 0) {
        S().status = DosStatus();
        return kNoFile;
    }
    return Register(dh, FileMode::readWrite);
}

FileHandle CreateStagedFile(const String& name, dos::StagedOutput& staged)
{
    String path;
    if (!NamedPath(name, path)) return kNoFile;
    int dh = DosCreateStaged(path.view(), dos::attr::archive, staged);
    if (dh < 0) {
        S().status = DosStatus();
        return kNoFile;
    }
    // The table takes only the DOS handle. The staged output stays with the caller, so closing the
    // file handle does not decide whether the new version replaces the old one.
    return Register(dh, FileMode::readWrite);
}

FileHandle OpenFile(const String& name, FileMode mode)
{
    // An enum can hold a value outside its named ones, so the mode is checked before it indexes
    // the access bytes.
    if (static_cast<std::size_t>(mode) >= std::size(kAccessByte)) {
        S().status = dos::err::invalidAccess;
        return kNoFile;
    }
    String path;
    if (!NamedPath(name, path)) return kNoFile;
    std::uint8_t accessByte = kAccessByte[static_cast<std::size_t>(mode)];
    // The mask keeps the access bits: 0x22 becomes 0x02, and 0x40 becomes 0x00. The record still
    // stores the requested mode, which the read and write checks use.
    if (!S().share) accessByte &= 0x07;  // no sharing bits without file sharing
    int dh = DosOpen(path.view(), accessByte);
    if (dh < 0) {
        S().status = DosStatus();
        return kNoFile;
    }
    return Register(dh, mode);
}

void CloseFile(FileHandle& handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return;
    // The lock must go while the DOS handle is still open. The status UnlockFile leaves is
    // replaced by that of the close.
    if (r->locked) UnlockFile(handle);
    // The host closes the DOS handle even when it reports a failure, so the record is freed in
    // either case; the status keeps the failure.
    S().status = DosClose(r->dosHandle) ? 0 : DosStatus();
    *r = OpenRecord{};
    // Clearing the caller's handle matters because the freed slot is the next candidate for
    // Register, and an old index would then reach another file.
    handle = kNoFile;
}

std::size_t ReadBytes(FileHandle handle, std::span<std::uint8_t> buffer)
{
    // Done before the handle is checked, so a caller that ignores the result, as with ReadChar,
    // finds 0 instead of an old byte.
    if (!buffer.empty()) buffer[0] = 0;
    OpenRecord* r = Valid(handle);
    if (!r) return 0;
    S().status = 0;
    // An empty buffer ends with status 0, so that asking for nothing is not taken for end of file.
    if (buffer.empty()) return 0;
    if (r->mode == FileMode::write) {
        S().status = fstatus::notForReading;
        return 0;
    }
    std::size_t count = 0;
    if (r->device) {
        // Reading one byte at a time lets each be tested for Ctrl-C. The loop runs until the
        // buffer is full or a read delivers nothing; if 4 of 10 bytes arrived by then, those 4 are
        // returned.
        while (count < buffer.size()) {
            std::uint8_t b = 0;
            std::size_t got = DosRead(r->dosHandle, std::span<std::uint8_t>(&b, 1));
            if (got == 0) {
                S().status = DosStatus();
                break;
            }
            // Bytes already stored in the buffer are given up, since the returned count is 0.
            if (b == 3) {  // Ctrl-C ends the read
                SetBreakFlag(true);
                S().status = fstatus::endOfFile;
                return 0;
            }
            buffer[count++] = b;
        }
    } else {
        count = DosRead(r->dosHandle, buffer);
        S().status = DosStatus();
    }
    // Only a read that delivers nothing counts as end of file. If 20 bytes remain and 100 are
    // asked for, the result is 20 with status 0, and the next read gives 89.
    if (count == 0 && S().status == 0) S().status = fstatus::endOfFile;
    return count;
}

void WriteBytes(FileHandle handle, std::span<const std::uint8_t> bytes)
{
    OpenRecord* r = Valid(handle);
    if (!r) return;
    if (r->mode == FileMode::read || r->mode == FileMode::readDenyNone) {
        S().status = fstatus::notForWriting;
        return;
    }
    std::size_t written = DosWrite(r->dosHandle, bytes);
    // A DOS error takes precedence over the count. With no error, 60 of 100 bytes gives status 29,
    // and an empty write compares 0 with 0 and gives 0.
    if (DosStatus() != 0) S().status = DosStatus();
    else S().status = written < bytes.size() ? fstatus::shortWrite : 0;
}

std::size_t ReadChar(FileHandle handle, std::uint8_t& c) { return ReadBytes(handle, std::span<std::uint8_t>(&c, 1)); }

void WriteChar(FileHandle handle, std::uint8_t c) { WriteBytes(handle, std::span<const std::uint8_t>(&c, 1)); }

std::uint32_t FileSize(FileHandle handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return 0;
    // The size is found by seeking to the end and back. From position 300 in a file of 1000 bytes
    // the three seeks give 300, 1000 and 300. A failure skips the remaining seeks, so DosStatus
    // still holds the error of the one that failed.
    std::int64_t here = DosSeek(r->dosHandle, 0, dos::SeekFrom::current);
    std::int64_t end = here < 0 ? -1 : DosSeek(r->dosHandle, 0, dos::SeekFrom::end);
    if (end < 0 || DosSeek(r->dosHandle, static_cast<std::int32_t>(here), dos::SeekFrom::start) < 0) {
        S().status = DosStatus();
        return 0;
    }
    S().status = 0;
    return static_cast<std::uint32_t>(end);
}

void SetFilePos(FileHandle handle, std::uint32_t offset)
{
    OpenRecord* r = Valid(handle);
    if (!r) return;
    S().status = DosSeek(r->dosHandle, static_cast<std::int32_t>(offset), dos::SeekFrom::start) < 0 ? DosStatus() : 0;
}

std::uint32_t GetFilePos(FileHandle handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return 0;
    std::int64_t pos = DosSeek(r->dosHandle, 0, dos::SeekFrom::current);
    S().status = pos < 0 ? DosStatus() : 0;
    // Position 0 and a failure both return 0; the status tells them apart.
    return pos < 0 ? 0 : static_cast<std::uint32_t>(pos);
}

void SplitExtension(String& name, String& extension)
{
    std::size_t lastSep = 0;
    std::size_t lastDot = 0;
    for (std::size_t i = 1; i <= name.length(); ++i) {
        if (IsSeparator(name.at(i))) lastSep = i;
        if (name.at(i) == '.') lastDot = i;
    }
    // Positions start at 1 and 0 means not found, so a name with neither character also ends here.
    // In "C:\A.B\FILE" the dot is at 5 and the last separator at 7, so the dot belongs to the
    // directory.
    if (lastDot <= lastSep) {
        extension.clear();
        return;
    }
    // The extension is copied before the name is cut. For "DATA.TXT" the dot is at 5: 3 characters
    // are taken from position 6, and the name is cut to 4.
    Copy(extension, name, lastDot + 1, name.length() - lastDot);
    name.setLength(lastDot - 1);
}

void DefaultExtension(String& name, const String& extension)
{
    String stem(name.view());
    String existing;
    SplitExtension(stem, existing);
    // Lengths are compared because an empty extension is not enough to go by: "NAME." has one too,
    // yet its stem is shorter, so it is left alone.
    if (stem.length() != name.length()) return;  // a '.' after the last separator: it has one
    AppendChar(name, '.');
    Append(name, extension);
}

bool DeleteFile(const String& name)
{
    String path;
    if (!NamedPath(name, path)) return false;
    String stem(path.view());
    String extension;
    SplitExtension(stem, extension);
    // The path is already in upper case, so a name ending in ".db" matches as well.
    if (extension == "DB") {
        S().status = NetDeleteFile(path);
        return S().status == 0;
    }
    bool ok = DosDelete(path.view());
    S().status = ok ? 0 : (S().dosMajor >= 3 ? DosExtendedError() : DosStatus());
    return ok;
}

bool LockFile(FileHandle handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return false;
    // Without sharing the lock succeeds but nothing is locked, and the cleared flag keeps
    // UnlockFile from calling DOS.
    if (!S().share) {
        r->locked = false;
        S().status = 0;
        return true;
    }
    // Covers the file from offset 0 with the largest length. UnlockFile must pass the same range,
    // as DOS releases a region only by its exact bounds.
    r->locked = DosLock(r->dosHandle, 0, 0xFFFFFFFFu);
    S().status = r->locked ? 0 : DosStatus();
    return r->locked;
}

void UnlockFile(FileHandle handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return;
    S().status = 0;
    if (!r->locked) return;
    if (!DosUnlock(r->dosHandle, 0, 0xFFFFFFFFu)) S().status = DosStatus();
    // The flag is cleared even when the unlock fails, so CloseFile does not try a second time.
    r->locked = false;
}

void CommitFile(FileHandle handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return;
    if (!CommitNeedsDuplicate()) {
        S().status = DosCommit(r->dosHandle) ? 0 : DosStatus();
        return;
    }
    // Before the commit service, closing a duplicate handle writes the file through.
    int copy = DosDuplicate(r->dosHandle);
    // Only the duplicate is closed and the file stays open. If duplicating fails, the close is
    // skipped and the status is that of the duplication.
    S().status = (copy >= 0 && DosClose(copy)) ? 0 : DosStatus();
}

void TruncateFile(FileHandle handle)
{
    WriteBytes(handle, {});
    // A handle opened only for reading gets status 93 from the empty write, and the commit is then
    // skipped.
    if (S().status == 0) CommitFile(handle);
}

void SetTempDirectory(const String& directory) { S().tempDirectory.assign(directory.view()); }

FileHandle CreateTempFile(String& name)
{
    if (S().dosMajor >= 3) {
        String folder;
        // An empty folder name expands to the current drive and directory, so DOS receives a full
        // path in either case.
        FullPathName(S().tempDirectory, folder);
        if (S().status != 0) return kNoFile;
        std::string made;
        int dh = DosCreateUnique(folder.view(), made);
        if (dh < 0) {
            S().status = DosStatus();
            return kNoFile;
        }
        name.assign(made);
        return Register(dh, FileMode::readWrite);
    }
    // Older DOS: the first of 1.$$$, 2.$$$, ... in the folder that does not exist yet.
    for (unsigned n = 1; n <= 65535; ++n) {
        String candidate(S().tempDirectory.view());
        Append(candidate, std::to_string(n) + ".$$$");
        String path;
        FullPathName(candidate, path);
        if (S().status != 0) return kNoFile;
        // Opening for reading tests whether the name is taken: success means it exists, so it is
        // closed and the next number is tried. If 1.$$$ and 2.$$$ exist, 3.$$$ is created.
        int probe = DosOpen(path.view(), 0);
        if (probe >= 0) {
            (void)DosClose(probe);
            continue;
        }
        // Only "file not found" shows that the name is free. Another error, such as a missing
        // path, would recur for each number, so the search ends with it.
        if (DosStatus() != dos::err::fileNotFound) {
            S().status = DosStatus();
            return kNoFile;
        }
        FileHandle h = CreateFile(candidate);
        if (h != kNoFile) name.assign(candidate.view());
        return h;
    }
    S().status = dos::err::accessDenied;
    return kNoFile;
}

bool IsReadOnly(const String& name)
{
    if (name.empty()) return false;
    String path;
    FullPathName(name, path);
    if (S().status != 0) return false;
    int attributes = DosGetAttributes(path.view());
    // The sign is tested first because -1 has every bit set and would look read-only. A file whose
    // attributes cannot be read counts as not read-only.
    return attributes >= 0 && (attributes & dos::attr::readOnly) != 0;
}

// The character is changed in place even when the answer is false: 'a' becomes 'A' and passes,
// while a space (32) and ';' fail.
bool IsFileNameChar(std::uint8_t& c)
{
    c = InsUpper(c);
    if (c < 33) return false;
    for (char bad : std::string_view("\"+,/;<=>[]|"))
        if (c == static_cast<std::uint8_t>(bad)) return false;
    return true;
}

void SelectDrive(char letter)
{
    S().status = MakeCurrent(UpperLetter(static_cast<std::uint8_t>(letter))) ? 0 : fstatus::invalidDrive;
}

char CurrentDrive() { return DosCurrentDrive(); }

bool IsRemoteDrive(char letter)
{
    // DOS before 3 is not asked, and its drives count as local.
    if (S().dosMajor < 3) return false;
    return DosIsRemote(letter);
}

int DosHandleOf(FileHandle handle)
{
    OpenRecord* r = Valid(handle);
    if (!r) return -1;
    S().status = 0;
    return r->dosHandle;
}

void SetDriveHooks(DriveRetryHook retry, DriveDoneHook done)
{
    // A null hook restores the default, so WithDriveHooks can call both without testing them.
    S().retry = retry ? retry : DefaultRetry;
    S().done = done ? done : DefaultDone;
}

bool WithDriveHooks(char letter, const std::function<bool()>& attempt)
{
    // The attempt runs at most twice. The second hook is called only if the first agreed to a
    // retry, and then even when the retry fails, so whatever the token stands for can be ended.
    if (attempt()) return true;
    std::uint16_t token = 0;
    if (!S().retry(letter, token)) return false;
    bool ok = attempt();
    S().done(token);
    return ok;
}

}  // namespace karsel::common
