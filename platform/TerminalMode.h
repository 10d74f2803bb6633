// The terminal of standard input: the mode it had when the program first changed it, the key
// modes the console reads in, and the way back to the first mode on every way out of the program.
#pragma once

namespace karsel::terminal {

enum class Mode : unsigned char {
    usual,   // the mode the terminal had when the program first changed it
    keys,    // one key at a time as sent (Enter a carriage return), no echo; Ctrl-C and Ctrl-\ stay signals
    rawKeys, // as keys, but Ctrl-C and Ctrl-\ arrive as the bytes 3 and 28
};

// Puts standard input's terminal into `mode`; false when standard input is no terminal (then
// nothing changes). The first change of a run saves the usual mode and arms its restoration:
// at exit (a normal end, a stop and a fatal halt all end through exit) and at every signal
// that ends the program (SIGINT, SIGQUIT, SIGTERM, SIGHUP whose action is the default one).
// Once armed, input typed ahead and left unread is discarded at exit, so none of it reaches
// the shell.
bool setMode(Mode mode);

// Makes `sig` end the program by its default action, with the terminal given back first (as
// at exit) when the program has changed it. False when the action could not be set.
[[nodiscard]] bool endOnSignal(int sig);

} // namespace karsel::terminal
