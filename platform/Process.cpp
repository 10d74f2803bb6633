// Program termination with an exit status.
#include "platform/Process.h"

#include "platform/Console.h"

#include <cstdlib>

namespace karsel::process {

void terminate(int status)
{
    console::flush();
    std::exit(status);
}

} // namespace karsel::process
