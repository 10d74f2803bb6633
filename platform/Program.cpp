// The usage and version answers of the programs and tools, and the check of standard output
// that every exit status passes through.
#include "platform/Program.h"

#include "platform/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <malloc.h>
#include <string>

namespace karsel::program {
namespace {

struct State {
    std::string name = "karsel";
    std::string usage;
    bool reported = false;
};

State& state()
{
    static State s;
    return s;
}

enum class Request { none, help, version };

Request requestOf(std::string_view word, Requests requests)
{
    if (word == "--help" || (word == "-h" && requests == Requests::anyWord)) return Request::help;
    if (word == "--version") return Request::version;
    return Request::none;
}

Request findRequest(int argc, const char* const* argv, Requests requests)
{
    if (requests == Requests::onlyArgument) return argc == 2 ? requestOf(argv[1], requests) : Request::none;
    for (int i = 1; i < argc; ++i)
        if (const Request r = requestOf(argv[i], requests); r != Request::none) return r;
    return Request::none;
}

// Output through the standard streams (some tools use them) is written out here; errno when
// it failed, -1 when it failed without one, 0 when it went out.
int flushStreams()
{
    errno = 0;
    std::cout.flush();
    const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    return failed ? (errno != 0 ? errno : -1) : 0;
}

// Keeps who the program is; answers a request for the usage or the version.
std::optional<int> start(int argc, const char* const* argv, const Identity& identity, Requests requests)
{
    state().name = identity.name;
    state().usage = identity.usage;
    switch (findRequest(argc, argv, requests)) {
    case Request::help:
        console::write(identity.usage);
        return finish(0);
    case Request::version:
        console::write(std::string(identity.name) + " " + std::string(version()) + "\n");
        return finish(0);
    case Request::none:
        break;
    }
    return std::nullopt;
}

} // namespace

std::string_view version() { return KARSEL_VERSION; }

int run(int argc, char** argv, const Identity& identity, Requests requests, int (*body)(int argc, char** argv))
{
    if (const std::optional<int> status = start(argc, argv, identity, requests)) return *status;
    return finish(body(argc, argv));
}

int usageError()
{
    console::writeError(state().usage);
    return 2;
}

int finish(int status)
{
    int error = flushStreams();
    console::flush();
    if (error == 0) error = console::outputError();
    if (error == 0) return status;
    // Said once, however often the program ends (a run, then an exit from deep inside).
    if (!state().reported) {
        state().reported = true;
        std::string message = state().name + ": cannot write to standard output";
        if (error > 0) message += std::string(": ") + std::strerror(error);
        console::writeError(message + "\n");
    }
    return status == 0 ? 1 : status;
}

void keepFreedMemory()
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

} // namespace karsel::program
