// Break handling of the menu programs: DOS Ctrl-C checking off, Ctrl-C returning at once, and
// a Ctrl-Break handler that only sets the break flag (which the programs never test).
#pragma once

namespace karsel::common {

// Clears the flag and installs the handlers (once).
void Int23Init();
// Gives Ctrl-C and Ctrl-Break back to the host's default, as the run time does at exit.
void Int23Done();
[[nodiscard]] bool BreakFlag();
void SetBreakFlag(bool on);

}  // namespace karsel::common
