// The fatal stop, through the host's console and process services.
#include "common/Halt.h"

#include "common/Host.h"

namespace karsel::common {

void Halt(std::string_view message)
{
    host::writeError(message);
    host::writeError("\n");
    host::exitProgram(kHaltExitStatus);
}

}  // namespace karsel::common
