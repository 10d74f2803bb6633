// The console: output to standard output in the order written (flushed before every read, before
// anything goes to standard error and at exit), keys from standard input: on a terminal one key
// at a time without Enter or echo, from a pipe or file the bytes as they come. The terminal's
// mode is kept by platform/TerminalMode, which gives it back on every way out.
#pragma once

#include "platform/Dos.h"
#include "platform/KeySequence.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace karsel::console {

void write(std::string_view text);
void write(std::span<const std::uint8_t> bytes);
void writeByte(std::uint8_t b);
// Writes what is pending to standard output.
void flush();
// Standard error, after what is pending on standard output.
void writeError(std::string_view text);
// The errno of the first write to standard output that failed; 0 while every write went out.
[[nodiscard]] int outputError();

// The next key, without echo; nothing at the end of the input. On a terminal a key that sends
// an escape sequence (an arrow, a function key) is read whole, as one key, and Esc is an ESC
// that nothing follows within a short wait; from a pipe or file every byte is a key. A Ctrl-C
// or Ctrl-Break that arrives while waiting runs the program's break handler; the wait goes on
// when it returns.
[[nodiscard]] std::optional<keys::Key> readKeyPress();
// The next character key: as readKeyPress, but keys that send an escape sequence are passed
// over, so that at a typed line they are neither taken nor shown.
[[nodiscard]] std::optional<std::uint8_t> readKey();
// The next byte of a device read in raw mode: on a terminal one byte at a time without echo,
// Ctrl-C arriving as the byte 3 instead of a signal.
[[nodiscard]] std::optional<std::uint8_t> readRawByte();
// True when a key is waiting (never blocks).
[[nodiscard]] bool keyWaiting();

[[nodiscard]] bool inputIsTerminal();
[[nodiscard]] bool outputIsTerminal();

// Clears the screen: ESC [ 2 J ESC [ H on a terminal, nothing otherwise.
void clearScreen();
// Copies a file to standard output, as the command interpreter's type does.
[[nodiscard]] dos::Error typeFile(std::string_view dosName);

} // namespace karsel::console
