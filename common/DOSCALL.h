// Thin wrappers of the DOS services that the menu programs use, with a status of their own
// (0 or the DOS error of the last call). Every wrapper that takes a name starting with a
// drive letter and ':' first refuses the phantom drive of a single diskette drive.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Dos.h"
#include "platform/Staged.h"

namespace karsel::common {

void DosCallInit();
// 0 or the DOS error number of the last wrapper call.
[[nodiscard]] std::uint8_t DosStatus();
// The extended error of the last failing call (function 59h): the same number here.
[[nodiscard]] std::uint16_t DosExtendedError();

// Status 15 when letter is the drive that a single diskette drive does not stand for at the
// moment (BIOS equipment word reports one drive, the logical-drive byte names the other).
[[nodiscard]] bool SingleFloppyRefuses(char letter);

// Console (08h, 09h) and the BIOS keyboard read: a key, without echo; 0 at end of input.
[[nodiscard]] std::uint8_t DosReadKey();
[[nodiscard]] std::uint8_t BiosReadKey();
// Writes text up to its first '$' (09h).
void DosWriteDollar(std::string_view text);

// Drives (0Eh, 19h): letters A..Z.
void DosSelectDrive(char letter);
[[nodiscard]] char DosCurrentDrive();

struct DosDate {
    std::uint16_t year;
    std::uint8_t month, day, weekday;
};
struct DosTime {
    std::uint8_t hour, minute, second;
    std::uint16_t milliseconds;  // the hundredths times 10
};
[[nodiscard]] DosDate DosGetDate();
[[nodiscard]] DosTime DosGetTime();
// The DOS version (30h): major in the low byte, minor in the high byte, as AX holds it.
[[nodiscard]] std::uint16_t DosVersion();
// File sharing installed (the multiplex answer 0xFF for function 1000h).
[[nodiscard]] bool DosShareInstalled();

// Directories (39h, 3Ah, 3Bh, 47h). DosGetCurDir gives the directory of a drive (0 = the
// current one) without drive and leading backslash.
[[nodiscard]] bool DosMkDir(std::string_view name);
[[nodiscard]] bool DosRmDir(std::string_view name);
[[nodiscard]] bool DosChDir(std::string_view name);
[[nodiscard]] bool DosGetCurDir(char letter, std::string& dir);

// Files (3Ch, 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 43h, 45h, 56h, 5Ah, 5Ch, 68h). Handles are DOS
// handles; -1 on failure.
[[nodiscard]] int DosCreate(std::string_view name, std::uint8_t attributes);
// A staged new version of name (platform/Staged.h): the DOS handle, or -1 with the status set.
[[nodiscard]] int DosCreateStaged(std::string_view name, std::uint8_t attributes, dos::StagedOutput& staged);
[[nodiscard]] int DosOpen(std::string_view name, std::uint8_t accessByte);
[[nodiscard]] bool DosClose(int handle);
// Bytes transferred; 0 with the status set on failure.
[[nodiscard]] std::size_t DosRead(int handle, std::span<std::uint8_t> buffer);
[[nodiscard]] std::size_t DosWrite(int handle, std::span<const std::uint8_t> bytes);
[[nodiscard]] bool DosDelete(std::string_view name);
// The new position, or -1.
[[nodiscard]] std::int64_t DosSeek(int handle, std::int32_t offset, dos::SeekFrom from);
// The attributes, or -1.
[[nodiscard]] int DosGetAttributes(std::string_view name);
[[nodiscard]] bool DosSetAttributes(std::string_view name, std::uint8_t attributes);
[[nodiscard]] int DosDuplicate(int handle);
[[nodiscard]] bool DosRename(std::string_view from, std::string_view to);
// Creates a file with a made-up name in directory; name receives its full name.
[[nodiscard]] int DosCreateUnique(std::string_view directory, std::string& name);
[[nodiscard]] bool DosLock(int handle, std::uint32_t offset, std::uint32_t length);
[[nodiscard]] bool DosUnlock(int handle, std::uint32_t offset, std::uint32_t length);
[[nodiscard]] bool DosCommit(int handle);

// Find first / next (4Eh, 4Fh; the search state stands in for the transfer area of 2Fh).
[[nodiscard]] bool DosFindFirst(std::string_view pattern, std::uint8_t attributes, dos::FindState& state,
                                dos::FoundEntry& found);
[[nodiscard]] bool DosFindNext(dos::FindState& state, dos::FoundEntry& found);

// Block-device queries (IOCTL 4408h and 4409h).
[[nodiscard]] bool DosIsRemovable(char letter);
[[nodiscard]] bool DosIsRemote(char letter);

// Drive classes.
enum class DriveClass : std::uint8_t { other = 0, notUsable = 1, removable = 2, fixed = 3, remote = 4, undetermined = 5 };
[[nodiscard]] DriveClass DosDriveClass(char letter);

}  // namespace karsel::common
