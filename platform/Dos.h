// The DOS services that the programs expect, on host files: drives mapped to host folders,
// DOS names resolved case-insensitively, handles as small integers, DOS error numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::dos {

// A DOS error number; 0 is success. Every call returns its own error: there is no error word
// shared between calls.
using Error = std::uint16_t;

namespace err {
inline constexpr Error none = 0;
inline constexpr Error invalidFunction = 1;  // also: the service needs a later DOS version
inline constexpr Error fileNotFound = 2;
inline constexpr Error pathNotFound = 3;
inline constexpr Error tooManyOpenFiles = 4;
inline constexpr Error accessDenied = 5;
inline constexpr Error invalidHandle = 6;
inline constexpr Error invalidAccess = 12;  // bad access byte (sharing bits before DOS 3)
inline constexpr Error invalidDrive = 15;
inline constexpr Error removeCurrentDir = 16;
inline constexpr Error notSameDevice = 17;
inline constexpr Error noMoreFiles = 18;
inline constexpr Error notReady = 21;  // A: or B: without a diskette, after the critical-error handler
inline constexpr Error seekError = 25;
inline constexpr Error writeFault = 29;
inline constexpr Error readFault = 30;
inline constexpr Error generalFailure = 31;
inline constexpr Error sharingViolation = 32;
inline constexpr Error lockViolation = 33;
inline constexpr Error fileExists = 80;
} // namespace err

// A value and the error of the call that produced it. value is meaningful only when ok().
template <class T> struct [[nodiscard]] Result {
    T value{};
    Error error = err::none;
    [[nodiscard]] bool ok() const { return error == err::none; }
};

// A DOS file handle. 0 to 2 are standard input, output and error; 3 and 4 are reserved (the
// auxiliary and printer devices); files get the lowest free handle from 5 on.
using Handle = std::uint16_t;
inline constexpr Handle stdIn = 0;
inline constexpr Handle stdOut = 1;
inline constexpr Handle stdErr = 2;
// The size of the handle table (the extended handle count of later DOS versions).
inline constexpr int handleCount = 255;

// The open access byte: access in bits 0-2, sharing in bits 4-6, no-inherit in bit 7.
namespace access {
inline constexpr std::uint8_t read = 0x00;
inline constexpr std::uint8_t write = 0x01;
inline constexpr std::uint8_t readWrite = 0x02;
inline constexpr std::uint8_t compatible = 0x00;
inline constexpr std::uint8_t denyAll = 0x10;
inline constexpr std::uint8_t denyWrite = 0x20;
inline constexpr std::uint8_t denyRead = 0x30;
inline constexpr std::uint8_t denyNone = 0x40;
inline constexpr std::uint8_t noInherit = 0x80;
} // namespace access

// File attribute bits.
namespace attr {
inline constexpr std::uint8_t readOnly = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
} // namespace attr

// ---- Settings and the machine -----------------------------------------------------------

// Re-reads every KARSEL_* setting and the host working directory (current drive and
// directory). The first DOS call reads them by itself; tests call this after changing the
// environment. Open handles stay open.
void reloadSettings();

struct Version {
    std::uint8_t major = 5;
    std::uint8_t minor = 0;
};
// KARSEL_DOSVER ("major.minor"), default 5.0.
[[nodiscard]] Version version();
// File sharing installed: DOS 3 or later and KARSEL_NOSHARE not 1.
[[nodiscard]] bool shareInstalled();

// ---- Drives and directories -------------------------------------------------------------

// The host folder of a drive letter (either case), or nothing when the letter is not mapped.
[[nodiscard]] std::optional<std::string> driveFolder(char letter);
// The current drive letter (upper case).
[[nodiscard]] char currentDrive();
// Makes a drive current; 15 when the letter is no drive. A: and B: can be made current even
// without a diskette, as on DOS.
[[nodiscard]] Error selectDrive(char letter);
// The current directory of a drive (0 = the current drive) without drive and without leading
// or trailing backslash, upper case; empty at the root. 15 for no drive.
[[nodiscard]] Result<std::string> currentDirectory(char letter = 0);
[[nodiscard]] Error changeDirectory(std::string_view name);
[[nodiscard]] Error makeDirectory(std::string_view name);
[[nodiscard]] Error removeDirectory(std::string_view name);

// Free space of a drive (0 = current) in the shape DOS reports it: 512-byte sectors, clusters
// of 64 sectors, cluster counts capped at 65535 (so at most 2 GB).
struct DiskSpace {
    std::uint16_t sectorsPerCluster = 0;
    std::uint16_t bytesPerSector = 0;
    std::uint16_t freeClusters = 0;
    std::uint16_t totalClusters = 0;
    [[nodiscard]] std::uint32_t freeBytes() const
    {
        return std::uint32_t{sectorsPerCluster} * bytesPerSector * freeClusters;
    }
};
[[nodiscard]] Result<DiskSpace> diskSpace(char letter = 0);

// Drive classes of the block-device queries: A: and B: are removable, nothing is remote.
[[nodiscard]] Result<bool> isRemovable(char letter);
[[nodiscard]] Result<bool> isRemote(char letter);

// ---- Names ------------------------------------------------------------------------------

// The one mapping step from a DOS name to a host path. '\' and '/' both separate names; a
// leading separator is the root of the drive, anything else is relative to the drive's
// current directory; "." and ".." are resolved (".." above the root is error 3). Each
// component is matched against the host folder case-insensitively (an exact-case match wins);
// a last component that does not exist is kept as given, so the path can be created; a
// missing folder on the way is error 3. A: and B: without a diskette go through the
// critical-error handler first.
[[nodiscard]] Result<std::string> hostPath(std::string_view dosName);
// The full DOS name "D:\DIR\NAME", built the same way (no host access, case as given).
[[nodiscard]] Result<std::string> fullName(std::string_view dosName);
// The DOS name of a host path (absolute or relative to the host working directory): the
// mapped folder holding it (longest match) and the rest with '\'. Nothing when no drive holds
// it. Symbolic links are not followed.
[[nodiscard]] std::optional<std::string> dosNameOf(std::string_view hostPath);

// ---- Files ------------------------------------------------------------------------------

// Opens an existing file with a DOS access byte. Sharing bits are honoured between processes
// when sharing is installed (32 on a conflict), ignored on DOS 3 and later without it, and
// refused (12) before DOS 3.
[[nodiscard]] Result<Handle> open(std::string_view name, std::uint8_t accessByte);
// Creates a file, or empties an existing one, open for reading and writing.
[[nodiscard]] Result<Handle> create(std::string_view name, std::uint8_t attributes = 0);
struct UniqueFile {
    Handle handle = 0;
    std::string name;  // the full DOS name of the new file
};
// Creates a new file with a made-up name in a directory ("" = the current one). DOS 3 and later.
[[nodiscard]] Result<UniqueFile> createUnique(std::string_view directory, std::uint8_t attributes = 0);

// Reads up to buffer.size() bytes; 0 at end of file.
[[nodiscard]] Result<std::size_t> read(Handle h, std::span<std::uint8_t> buffer);
// Writes the bytes and returns how many were written: fewer than asked, without an error, when
// the disk is full. Writing no bytes cuts the file at the current position.
[[nodiscard]] Result<std::size_t> write(Handle h, std::span<const std::uint8_t> bytes);
// Reads until the buffer is full or the file ends; the bytes read, fewer only at end of file.
// After a read error the value still counts the bytes read before it.
[[nodiscard]] Result<std::size_t> readFully(Handle h, std::span<std::uint8_t> buffer);
// Writes all the bytes; a short write (a full disk) is a write fault (29). No bytes write
// nothing (unlike write, which would cut the file).
[[nodiscard]] Error writeFully(Handle h, std::span<const std::uint8_t> bytes);
enum class SeekFrom : std::uint8_t { start = 0, current = 1, end = 2 };
// Moves the file position; returns the new position from the start. From the start the offset
// counts as unsigned.
[[nodiscard]] Result<std::uint32_t> seek(Handle h, std::int32_t offset, SeekFrom from);
[[nodiscard]] Error close(Handle h);
// Writes the file's data through to the disk (DOS 3.30 and later).
[[nodiscard]] Error commit(Handle h);
// Cuts the file at the current position (a write of no bytes).
[[nodiscard]] Error truncate(Handle h);
[[nodiscard]] Result<Handle> duplicate(Handle h);

// Device information word: bit 7 set for a character device (console), with bit 0 standard
// input, bit 1 standard output and bit 5 raw mode; for a file, bits 0-5 are the drive (0 = A).
[[nodiscard]] Result<std::uint16_t> deviceInfo(Handle h);
// Sets bit 5 (raw mode) of a device; 1 for a file.
[[nodiscard]] Error setDeviceInfo(Handle h, std::uint16_t info);

// Locks / unlocks a byte range against other processes (33 on a conflict). Needs sharing.
[[nodiscard]] Error lock(Handle h, std::uint32_t offset, std::uint32_t length);
[[nodiscard]] Error unlock(Handle h, std::uint32_t offset, std::uint32_t length);

[[nodiscard]] Error remove(std::string_view name);
// Renames or moves a file within one drive; the target must not exist.
[[nodiscard]] Error rename(std::string_view from, std::string_view to);
// Attributes: directory, archive (every file) and read-only (no write permission).
[[nodiscard]] Result<std::uint8_t> getAttributes(std::string_view name);
// Only the read-only bit changes anything on the host.
[[nodiscard]] Error setAttributes(std::string_view name, std::uint8_t attributes);

// ---- Find first / find next ---------------------------------------------------------------

struct FoundEntry {
    std::string name;  // upper case, without directory
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;  // DOS packed time and date of the last change
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};
// The search in progress. Matches are taken when the search starts, sorted by name.
struct FindState {
    std::vector<FoundEntry> matches;
    std::size_t next = 0;
};
// DOS wildcards in the last component: '?' any one character (or none at the end of the
// name or extension), '*' the rest of the name or extension. Directories match only when
// attributes holds the directory bit. 18 when nothing (more) matches, 3 for a missing folder.
[[nodiscard]] Result<FoundEntry> findFirst(std::string_view pattern, std::uint8_t attributes, FindState& state);
[[nodiscard]] Result<FoundEntry> findNext(FindState& state);
// True when name (without directory) matches a DOS wildcard pattern; case is ignored.
[[nodiscard]] bool matchesWildcard(std::string_view pattern, std::string_view name);

// ---- Date and time ----------------------------------------------------------------------

struct Date {
    std::uint16_t year = 1980;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t weekday = 0;  // 0 = Sunday
};
struct Time {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t hundredths = 0;
};
[[nodiscard]] Date today();
[[nodiscard]] Time now();

// ---- Critical errors (a diskette drive that is not ready) -------------------------------

// The answers of a critical-error handler (abort is not offered).
enum class CriticalAnswer : std::uint8_t { ignore = 0, retry = 1, fail = 3 };
struct CriticalError {
    char drive = 'A';
    bool writing = false;
    std::uint8_t code = 2;  // 2 = drive not ready
};
using CriticalHandler = std::function<CriticalAnswer(const CriticalError&)>;
// Installs the program's handler and returns the one it replaces; an empty handler restores
// the default, which fails the call. After ignore or fail the call returns error 21; after
// retry the drive is looked at again.
CriticalHandler setCriticalHandler(CriticalHandler handler);

} // namespace karsel::dos
