// Inside the DOS layer: the settings read from the environment, the drive table with each
// drive's current directory, and the name parsing and resolution shared by every service.
#pragma once

#include "platform/Dos.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::dos::detail {

struct Drive {
    bool mapped = false;
    std::string folder;  // absolute host folder as configured, no trailing '/' (except "/")
    std::string real;    // the same with links resolved, when it exists
    std::string cwd;     // current directory: DOS components joined by '\', upper case
};

struct Settings {
    std::array<Drive, 26> drives;
    char current = 'C';
    Version dosVersion;
    bool share = true;
};

// The settings, read on first use.
Settings& settings();
Drive& drive(char letter);  // letter 'A'..'Z'
[[nodiscard]] bool driveExists(char letter);

// A DOS name taken apart: the drive and the components from its root.
struct ParsedName {
    char drive = 'C';
    std::vector<std::string> parts;
};
// wildcardsInLast: '*' and '?' are allowed in the last component (find first).
[[nodiscard]] Result<ParsedName> parse(std::string_view dosName, bool wildcardsInLast = false);

// A parsed name on the host.
struct HostName {
    std::string path;
    bool exists = false;
    bool isDirectory = false;
    bool present = false;  // an entry of the name is there (a link that leads nowhere too)
    unsigned entryMode = 0;  // that entry's mode as lstat showed it; 0 when there is none
};
// Runs the critical-error handler for A: and B: without a diskette, then resolves each
// component (error 3 for a missing folder on the way).
[[nodiscard]] Result<HostName> resolve(const ParsedName& name, bool writing);
// Around every change this layer makes to the entry at hostPath (a name made, renamed or
// removed): before it, the folders resolved in and below its folder are forgotten, and the
// kept names of its folder are checked to be still right; after it succeeded, the entry is
// there (present) or not, and the kept names take the change in. A change that is not told
// shows in the folder's change time, and its names are read again.
void beforeChange(std::string_view hostPath);
void afterChange(std::string_view hostPath, bool present);
// After a rename from one host path to another: the first is gone, the second there.
void afterRename(std::string_view from, std::string_view to);
// parse, then resolve: for the services that need nothing of a name but its host file.
[[nodiscard]] Result<HostName> lookUp(std::string_view dosName, bool writing);
// Only the critical-error path: 0 when the drive's folder is there.
[[nodiscard]] Error driveReady(char letter, bool writing);

[[nodiscard]] Error fromErrno(int e);
[[nodiscard]] bool atLeast(int major, int minor);
[[nodiscard]] std::string upper(std::string_view s);
[[nodiscard]] std::string joinDos(const ParsedName& name);
// The host path of an entry in a host folder ("/" has no separator of its own to add).
[[nodiscard]] inline std::string childPath(std::string_view folder, std::string_view name)
{
    std::string path(folder == "/" ? std::string_view() : folder);
    path += '/';
    path += name;
    return path;
}
// The host path under which a file that does not exist yet is made: the last component in upper
// case, as DOS hands names over; an existing entry (a link too) keeps its own name.
[[nodiscard]] std::string newFilePath(const HostName& host);

// ---- For staged outputs ----
// Puts an open host descriptor into the handle table as a file open for reading and writing;
// the fault hook counts its operations under faultPath. The serial tells this opening apart
// from a later one that gets the same handle number.
struct Adopted {
    Handle handle = 0;
    std::uint64_t serial = 0;
};
[[nodiscard]] Result<Adopted> adoptFile(int fd, char driveLetter, std::string faultPath);
// True while handle h is still the opening that adoptFile gave this serial.
[[nodiscard]] bool stillOpen(Handle h, std::uint64_t serial);
// Hands every handle's pending writes to the host: before anything outside the handles (a name
// service, another program, the end of the run) could look at the files.
void flushAllWrites();
// The host side of staging, shared by the DOS facility and host::StagedFile: a new file beside
// target, created exclusively without following links, with the mode of the target when that
// is a regular file. 0 or an errno. From its creation until it is discarded or committed it is
// on the list of staged files that an exit removes.
struct StagedFile {
    int fd = -1;
    std::string path;
};
[[nodiscard]] int createStagedFile(const std::string& target, StagedFile& out);
// The same for a target whose entry was just looked at: its mode as lstat showed it, 0 for none.
[[nodiscard]] int createStagedFile(const std::string& target, unsigned targetMode, StagedFile& out);
// fsync, then close; 0 or the errno of the first that failed (the descriptor is closed anyway).
[[nodiscard]] int syncAndClose(StagedFile& file);
// Closes the descriptor if open and removes the file.
void discardStagedFile(StagedFile& file);
// A staged file renamed into its target's place: an exit no longer removes it.
void stagedFileCommitted(const std::string& path);

} // namespace karsel::dos::detail
