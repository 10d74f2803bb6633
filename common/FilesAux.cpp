// Directory and disk utilities over DOSCALL, reporting through the file status.
#include "common/FilesAux.h"

#include "common/DOSCALL.h"
#include "common/Files.h"
#include "common/INS.h"

namespace karsel::common {
namespace {

// Wraps the DOS calls so that the caller gets a bool or a size and the outcome goes into the file
// status. Report serves the bool calls: success stores 0, so an older failure does not linger, and
// failure stores DosStatus(). DiskFree skips Report because its result carries its own error.
bool Report(bool ok)
{
    SetFileStatus(ok ? 0 : DosStatus());
    return ok;
}

}  // namespace

void FilesAuxInit() {}

std::uint32_t DiskFree(char letter)
{
    if (letter != 0 && SingleFloppyRefuses(letter)) {
        SetFileStatus(fstatus::invalidDrive);
        return 0;
    }
    auto r = dos::diskSpace(letter);
    SetFileStatus(r.error);
    return r.ok() ? r.value.freeBytes() : 0;
}

bool GetCurrentDir(char letter, String& dir)
{
    std::string text;
    // Letter 0 becomes the real current drive for the hooks, while the DOS call still gets the
    // letter as passed.
    bool ok = WithDriveHooks(letter ? letter : DosCurrentDrive(), [&] { return DosGetCurDir(letter, text); });
    if (ok) dir.assign(text);
    return Report(ok);
}

bool ChangeDir(const String& name) { return Report(DosChDir(name.view())); }
bool MakeDir(const String& name) { return Report(DosMkDir(name.view())); }
bool RemoveDir(const String& name) { return Report(DosRmDir(name.view())); }

bool FindFirst(const String& pattern, std::uint8_t attributes, dos::FindState& state, dos::FoundEntry& found)
{
    return Report(DosFindFirst(pattern.view(), attributes, state, found));
}

bool FindNext(dos::FindState& state, dos::FoundEntry& found) { return Report(DosFindNext(state, found)); }

bool RenameFile(const String& from, const String& to) { return Report(DosRename(from.view(), to.view())); }

void UpperFileName(String& name)
{
    // Positions run from 1 to length(), so an empty name is left alone.
    for (std::size_t i = 1; i <= name.length(); ++i) name.set(i, InsUpper(name.at(i)));
}

}  // namespace karsel::common
