// What every program and tool tells about itself (its usage and the version of the set) and
// how it ends: the exit status reports a standard output that could not be written.
#pragma once

#include <optional>
#include <string_view>

namespace karsel::program {

// The version of the whole set of programs and tools, as the build gives it.
[[nodiscard]] std::string_view version();

// Which words ask for the usage or the version. The six programs keep their command lines
// and take "--help" or "--version" only as the one argument; a tool takes "--help", "-h" or
// "--version" wherever it stands.
enum class Requests { onlyArgument, anyWord };

// The program's name (in its messages and its version line) and its usage text.
struct Identity {
    std::string_view name;
    std::string_view usage;
};

// The whole run of a program. When the command line asks for the usage or the version, it
// goes to standard output and the status is 0 (1 when standard output could not be written);
// otherwise `body` runs and its status passes through finish. The identity is kept for the
// program's messages.
[[nodiscard]] int run(int argc, char** argv, const Identity& identity, Requests requests,
                      int (*body)(int argc, char** argv));

// For a short run that takes and gives back the same large blocks again and again: the host's
// allocator keeps freed memory for the next request instead of handing it back to the system
// (and serves large blocks from that memory, not from fresh mappings), so the same memory is
// not faulted in again each time.
void keepFreedMemory();

// A command line the program cannot take: the usage on standard error; the status 2.
[[nodiscard]] int usageError();

// The status to end with, for a run that would end with `status`: whatever is pending on
// standard output is written, and when any of it could not be written, a message on standard
// error says so and the status is 1 (a failure status stays as it is).
[[nodiscard]] int finish(int status);

} // namespace karsel::program
