// The file layer of the menu programs: a table of 37 open files behind program-level handles,
// one status word for the last operation, full path names, and what each file is open for.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/String.h"
#include "platform/Staged.h"

namespace karsel::common {

// Index 0 to 36 into the open-file table; -1 is the invalid handle.
using FileHandle = std::int16_t;
inline constexpr FileHandle kNoFile = -1;
inline constexpr int kOpenFileCount = 37;

// Open modes; create always registers mode 2.
enum class FileMode : std::uint8_t {
    read = 0,                // access byte 0x00
    write = 1,               // 0x01
    readWrite = 2,           // 0x02
    readDenyNone = 3,        // 0x40
    readWriteDenyWrite = 4,  // 0x22
};

// Values of the file status besides the DOS error numbers.
namespace fstatus {
inline constexpr std::uint16_t ok = 0;
inline constexpr std::uint16_t emptyName = 2;
inline constexpr std::uint16_t tooManyFiles = 4;
inline constexpr std::uint16_t invalidHandle = 6;
inline constexpr std::uint16_t invalidDrive = 15;
inline constexpr std::uint16_t shortWrite = 29;
inline constexpr std::uint16_t endOfFile = 89;
inline constexpr std::uint16_t notResource = 92;
inline constexpr std::uint16_t notForWriting = 93;
inline constexpr std::uint16_t notForReading = 94;
}  // namespace fstatus

// Once at program start: clears the table, records the DOS version and whether file sharing
// is there, installs the default drive hooks. Runs DOSCALL's, FilesAux's and NetLock's first.
void FilesInit();
// Runs the start again (the table is cleared without closing anything); for tests that change
// the DOS version or sharing.
void FilesRestart();

// The status of the last Files operation.
[[nodiscard]] std::uint16_t FileStatus();
// Lets the resource manager leave its own status (92).
void SetFileStatus(std::uint16_t status);

[[nodiscard]] FileHandle CreateFile(const String& name);
// Creates a new version of the file as a staged output (platform/Staged.h): the handle works
// like a created file's and may be closed; the old file stays until the caller commits
// `staged`, and stays for good when it abandons it (or lets it go).
[[nodiscard]] FileHandle CreateStagedFile(const String& name, dos::StagedOutput& staged);
[[nodiscard]] FileHandle OpenFile(const String& name, FileMode mode);
// Releases this program's lock, closes the file; handle becomes -1 whenever it was valid.
void CloseFile(FileHandle& handle);

// Reads up to buffer.size() bytes; buffer[0] is 0 before anything else. 0 at end of file
// (status 89); a Ctrl-C read from the console ends the read with 0, status 89 and the break
// flag set.
[[nodiscard]] std::size_t ReadBytes(FileHandle handle, std::span<std::uint8_t> buffer);
// Writes all bytes; status 29 when fewer went out without a DOS error. No bytes cut the file
// at the current position.
void WriteBytes(FileHandle handle, std::span<const std::uint8_t> bytes);
[[nodiscard]] std::size_t ReadChar(FileHandle handle, std::uint8_t& c);
void WriteChar(FileHandle handle, std::uint8_t c);

[[nodiscard]] std::uint32_t FileSize(FileHandle handle);
void SetFilePos(FileHandle handle, std::uint32_t offset);
[[nodiscard]] std::uint32_t GetFilePos(FileHandle handle);

// "D:\DIR\NAME" in upper case ('*' kept), built from the current drive and directory; status
// 15 when the named drive cannot be made current.
void FullPathName(const String& name, String& path);
// Extension = the text after the last '.' that stands after the last '\' or '/'; the name is
// cut before that '.'. Without one the extension is empty and the name unchanged.
void SplitExtension(String& name, String& extension);
// Appends '.' and extension when name has none.
void DefaultExtension(String& name, const String& extension);

// A name whose extension is DB goes to NetLock's delete, which deletes nothing and succeeds.
[[nodiscard]] bool DeleteFile(const String& name);
[[nodiscard]] bool LockFile(FileHandle handle);
void UnlockFile(FileHandle handle);
void CommitFile(FileHandle handle);
// Cuts the file at the current position, then commits.
void TruncateFile(FileHandle handle);

// The folder for temporary files ("" = the current directory).
void SetTempDirectory(const String& directory);
// Creates a new file with a made-up name in the temporary folder; name receives the name.
[[nodiscard]] FileHandle CreateTempFile(String& name);

[[nodiscard]] bool IsReadOnly(const String& name);
// TRUE for codes 33 to 255 except '"' and "+,/;<=>[]|"; c is upper-cased as for file names.
[[nodiscard]] bool IsFileNameChar(std::uint8_t& c);

// Drive letters A..Z, with the single-floppy check and the drive hooks (status 15 when the
// drive does not become current).
void SelectDrive(char letter);
[[nodiscard]] char CurrentDrive();
[[nodiscard]] bool IsRemoteDrive(char letter);
// The DOS handle behind a file handle, or -1 (status 6).
[[nodiscard]] int DosHandleOf(FileHandle handle);

// The drive hooks: called when a drive cannot be made current. The first gets the letter and
// returns TRUE and a token when the operation should be tried again; the second then gets the
// token back. By default the first returns FALSE.
using DriveRetryHook = bool (*)(char letter, std::uint16_t& token);
using DriveDoneHook = void (*)(std::uint16_t token);
void SetDriveHooks(DriveRetryHook retry, DriveDoneHook done);
// Runs attempt; when it fails, asks the first hook whether to try again, and if so runs it
// once more and gives the token to the second hook. Returns the last attempt's outcome.
[[nodiscard]] bool WithDriveHooks(char letter, const std::function<bool()>& attempt);

}  // namespace karsel::common
