// Inside the DOS layer: the settings read from the environment, the drive table with each
// drive's current directory, and the name parsing and resolution shared by every service.
#pragma once

#include "platform/Dos.h"

#include <array>
#include <string>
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
};
// Runs the critical-error handler for A: and B: without a diskette, then resolves each
// component (error 3 for a missing folder on the way).
[[nodiscard]] Result<HostName> resolve(const ParsedName& name, bool writing);
// parse, then resolve: for the services that need nothing of a name but its host file.
[[nodiscard]] Result<HostName> lookUp(std::string_view dosName, bool writing);
// Only the critical-error path: 0 when the drive's folder is there.
[[nodiscard]] Error driveReady(char letter, bool writing);

[[nodiscard]] Error fromErrno(int e);
[[nodiscard]] bool atLeast(int major, int minor);
[[nodiscard]] std::string upper(std::string_view s);
[[nodiscard]] std::string joinDos(const ParsedName& name);

} // namespace karsel::dos::detail
