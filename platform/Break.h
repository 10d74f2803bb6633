// Ctrl-C (SIGINT) and Ctrl-Break (SIGQUIT). The signal only notes the break; the program's
// handler runs at the next console or DOS call (or poll()), the way DOS runs its break
// handlers between calls, so a handler may do any work.
#pragma once

namespace karsel::ctrlbreak {

enum class Key { ctrlC, ctrlBreak };
using Handler = void (*)(Key);

// Installs a handler for a key; nullptr restores the host's default (the program ends, after
// the terminal is given back its usual mode).
// False when the signal could not be set.
[[nodiscard]] bool install(Key key, Handler handler);
// Runs the handlers of the breaks that arrived since the last poll.
void poll();

} // namespace karsel::ctrlbreak
