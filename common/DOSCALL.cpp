// The DOS service wrappers over the platform layer, each leaving its error in the DOSCALL
// status, with the single-floppy check in front of every name that names a drive.
#include "common/DOSCALL.h"

#include "platform/Bios.h"
#include "platform/Console.h"

namespace karsel::common {
namespace {

// Shared by the whole layer and overwritten by the next wrapper that records an outcome, so a
// caller must read it before making another call. DosVersion, DosShareInstalled and
// SingleFloppyRefuses leave it as it was.
std::uint8_t status = 0;

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Records the error and turns it into a success flag in one step, so a wrapper can store the
// status and choose its return value in the same expression. Success also passes through here,
// which clears an older error.
bool Done(dos::Error e)
{
    status = static_cast<std::uint8_t>(e);
    return e == dos::err::none;
}

// The single-floppy check for a name with a drive; true (status 15) when it is refused.
bool Refused(std::string_view name)
{
    // Only a name such as "B:\X" is tested, by its first letter. A name without a drive passes,
    // and the status then stays unchanged until the DOS call that follows records its own result.
    if (name.size() >= 2 && name[1] == ':' && SingleFloppyRefuses(name[0])) {
        status = dos::err::invalidDrive;
        return true;
    }
    return false;
}

// For calls whose failure value is also a possible answer: a read that returns 0 bytes failed only
// if the status is not 0.
template <class T> T Take(const dos::Result<T>& r, T failed)
{
    Done(r.error);
    return r.ok() ? r.value : failed;
}

}  // namespace

void DosCallInit() { status = 0; }

std::uint8_t DosStatus() { return status; }
std::uint16_t DosExtendedError() { return status; }

bool SingleFloppyRefuses(char letter)
{
    letter = UpperLetter(letter);
    if (letter != 'A' && letter != 'B') return false;
    if (bios::floppyCount() != 1) return false;
    std::uint8_t logical = bios::singleFloppyDrive();
    // With one floppy and a logical byte of 0, 'A' gives 0 == 0 and passes, while 'B' gives 0 != 1
    // and is refused. A byte of 1 reverses this, and a byte above 1 refuses neither letter.
    return logical <= 1 && logical != static_cast<std::uint8_t>(letter - 'A');
}

std::uint8_t DosReadKey()
{
    status = 0;
    // End of input also gives 0 and leaves the status at 0, so the status cannot tell it from a
    // key whose code is 0.
    return console::readKey().value_or(0);
}

std::uint8_t BiosReadKey() { return DosReadKey(); }

void DosWriteDollar(std::string_view text)
{
    status = 0;
    // Without a '$', find returns npos and substr then takes the whole text; "Done$x" writes
    // "Done".
    console::write(text.substr(0, text.find('$')));
}

void DosSelectDrive(char letter)
{
    // Nothing is returned, so a caller learns of a refusal from the status or by reading the
    // current drive back.
    if (SingleFloppyRefuses(letter)) {
        status = dos::err::invalidDrive;
        return;
    }
    Done(dos::selectDrive(letter));
}

char DosCurrentDrive()
{
    status = 0;
    return dos::currentDrive();
}

DosDate DosGetDate()
{
    status = 0;
    dos::Date d = dos::today();
    return {d.year, d.month, d.day, d.weekday};
}

DosTime DosGetTime()
{
    status = 0;
    dos::Time t = dos::now();
    // DOS counts in hundredths, so 37 becomes 370 and the milliseconds go up in steps of 10.
    return {t.hour, t.minute, t.second, static_cast<std::uint16_t>(t.hundredths * 10)};
}

std::uint16_t DosVersion()
{
    dos::Version v = dos::version();
    // Version 3.30 has major 3 and minor 30, which gives 0x1E03.
    return static_cast<std::uint16_t>(v.major | (v.minor << 8));
}

bool DosShareInstalled() { return dos::shareInstalled(); }

// The && stops at a refusal, so DOS is not called and status 15 is not overwritten by Done. The
// other name wrappers written this way rely on the same order.
bool DosMkDir(std::string_view name) { return !Refused(name) && Done(dos::makeDirectory(name)); }
bool DosRmDir(std::string_view name) { return !Refused(name) && Done(dos::removeDirectory(name)); }
bool DosChDir(std::string_view name) { return !Refused(name) && Done(dos::changeDirectory(name)); }

bool DosGetCurDir(char letter, std::string& dir)
{
    if (letter != 0 && SingleFloppyRefuses(letter)) {
        status = dos::err::invalidDrive;
        return false;
    }
    auto r = dos::currentDirectory(letter);
    // The caller's string is written only on success; after a failure it still holds its old text.
    if (!Done(r.error)) return false;
    dir = r.value;
    return true;
}

int DosCreate(std::string_view name, std::uint8_t attributes)
{
    if (Refused(name)) return -1;
    auto r = dos::create(name, attributes);
    return Done(r.error) ? r.value : -1;
}

int DosCreateStaged(std::string_view name, std::uint8_t attributes, dos::StagedOutput& staged)
{
    if (Refused(name)) return -1;
    auto r = dos::stageOutput(name, attributes);
    if (!Done(r.error)) return -1;
    // The output has to be moved to the caller before its handle is asked for, because r.value no
    // longer owns it afterwards. On failure the caller's object is not touched.
    staged = std::move(r.value);
    return staged.handle();
}

int DosOpen(std::string_view name, std::uint8_t accessByte)
{
    if (Refused(name)) return -1;
    auto r = dos::open(name, accessByte);
    return Done(r.error) ? r.value : -1;
}

bool DosClose(int handle) { return Done(dos::close(static_cast<dos::Handle>(handle))); }

std::size_t DosRead(int handle, std::span<std::uint8_t> buffer)
{
    return Take(dos::read(static_cast<dos::Handle>(handle), buffer), std::size_t{0});
}

std::size_t DosWrite(int handle, std::span<const std::uint8_t> bytes)
{
    return Take(dos::write(static_cast<dos::Handle>(handle), bytes), std::size_t{0});
}

bool DosDelete(std::string_view name) { return !Refused(name) && Done(dos::remove(name)); }

std::int64_t DosSeek(int handle, std::int32_t offset, dos::SeekFrom from)
{
    auto r = dos::seek(static_cast<dos::Handle>(handle), offset, from);
    // The 64-bit result keeps a position such as 0xFFFFFFFF apart from the failure value -1.
    return Done(r.error) ? std::int64_t{r.value} : -1;
}

int DosGetAttributes(std::string_view name)
{
    if (Refused(name)) return -1;
    auto r = dos::getAttributes(name);
    return Done(r.error) ? r.value : -1;
}

bool DosSetAttributes(std::string_view name, std::uint8_t attributes)
{
    return !Refused(name) && Done(dos::setAttributes(name, attributes));
}

int DosDuplicate(int handle)
{
    auto r = dos::duplicate(static_cast<dos::Handle>(handle));
    return Done(r.error) ? r.value : -1;
}

bool DosRename(std::string_view from, std::string_view to)
{
    // Both names are checked before DOS is called, so a refused target leaves the source file
    // under its old name.
    return !Refused(from) && !Refused(to) && Done(dos::rename(from, to));
}

int DosCreateUnique(std::string_view directory, std::string& name)
{
    if (Refused(directory)) return -1;
    auto r = dos::createUnique(directory);
    if (!Done(r.error)) return -1;
    name = r.value.name;
    return r.value.handle;
}

bool DosLock(int handle, std::uint32_t offset, std::uint32_t length)
{
    return Done(dos::lock(static_cast<dos::Handle>(handle), offset, length));
}

bool DosUnlock(int handle, std::uint32_t offset, std::uint32_t length)
{
    return Done(dos::unlock(static_cast<dos::Handle>(handle), offset, length));
}

bool DosCommit(int handle) { return Done(dos::commit(static_cast<dos::Handle>(handle))); }

bool DosFindFirst(std::string_view pattern, std::uint8_t attributes, dos::FindState& state, dos::FoundEntry& found)
{
    if (Refused(pattern)) return false;
    auto r = dos::findFirst(pattern, attributes, state);
    if (!Done(r.error)) return false;
    found = std::move(r.value);
    return true;
}

bool DosFindNext(dos::FindState& state, dos::FoundEntry& found)
{
    // There is no drive check because the pattern was checked when DosFindFirst filled this state,
    // so that call must come first. When no further entry is delivered, found keeps the previous
    // one.
    auto r = dos::findNext(state);
    if (!Done(r.error)) return false;
    found = std::move(r.value);
    return true;
}

bool DosIsRemovable(char letter) { return Take(dos::isRemovable(letter), false); }
bool DosIsRemote(char letter) { return Take(dos::isRemote(letter), false); }

DriveClass DosDriveClass(char letter)
{
    if (SingleFloppyRefuses(letter)) return DriveClass::notUsable;
    dos::Version v = dos::version();
    // Versions 2.x and 3.00 stop here without a query, while 3.10 goes on to both.
    if (v.major < 3 || (v.major == 3 && v.minor < 10)) return DriveClass::undetermined;
    auto removable = dos::isRemovable(letter);
    if (!Done(removable.error)) return DriveClass::other;
    // Remote is decided before the removable answer is used, so a remote drive is never reported
    // as fixed or removable. A failed remote query counts as not remote, with its error left in
    // the status.
    if (Take(dos::isRemote(letter), false)) return DriveClass::remote;
    return removable.value ? DriveClass::removable : DriveClass::fixed;
}

}  // namespace karsel::common
