// Environment look-ups through the host.
#include "common/ShellVars.h"

#include "common/Host.h"

namespace karsel::common {

// Answers from the host's environment or its program path; a name of just "=" passes the empty
// check and is looked up as "".
void EnvironmentValue(std::string_view name, String& target)
{
    if (name.empty()) {
        target.assign(host::programPath());
        return;
    }
    if (name.back() == '=') name.remove_suffix(1);
    target.assign(host::environment(name).value_or(""));
}

}  // namespace karsel::common
