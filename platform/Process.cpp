// Program termination with an exit status.
#include "platform/Process.h"

#include "platform/Console.h"
#include "platform/Program.h"

#include <cstdlib>
#include <string>

namespace karsel::process {

void terminate(int status)
{
    // std::exit does not unwind the stack: destructors of the callers' local objects do not run.
    std::exit(program::finish(status));
}

std::optional<std::string> environmentValue(std::string_view name)
{
    // getenv needs a null-terminated name, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

} // namespace karsel::process
