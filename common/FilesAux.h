// Directory and disk utilities of the file layer: free space, current directory, change /
// make / remove directory, find first / next, rename, and the file-name upper-casing. Each
// leaves its outcome in the file status.
#pragma once

#include <cstdint>

#include "common/String.h"
#include "platform/Dos.h"

namespace karsel::common {

void FilesAuxInit();

// Free bytes on a drive (0 = the current one); 0 on failure (status 15, or 21 for a drive
// without a diskette).
[[nodiscard]] std::uint32_t DiskFree(char letter);
// The current directory of a drive (0 = current) without drive or leading '\'; one retry
// through the drive hooks when it cannot be had.
[[nodiscard]] bool GetCurrentDir(char letter, String& dir);
[[nodiscard]] bool ChangeDir(const String& name);
[[nodiscard]] bool MakeDir(const String& name);
[[nodiscard]] bool RemoveDir(const String& name);
// Matches in name order, upper case; FALSE (status 18) when there is none (more).
[[nodiscard]] bool FindFirst(const String& pattern, std::uint8_t attributes, dos::FindState& state,
                             dos::FoundEntry& found);
[[nodiscard]] bool FindNext(dos::FindState& state, dos::FoundEntry& found);
[[nodiscard]] bool RenameFile(const String& from, const String& to);
// a..z to A..Z; everything else ('*' included) stays.
void UpperFileName(String& name);

}  // namespace karsel::common
