// The console: output to standard output in the order written (flushed before every read, before
// anything goes to standard error and at exit), keys from standard input: on a terminal one key
// at a time without Enter or echo, from a pipe or file the bytes as they come.
#pragma once

#include "platform/Dos.h"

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

// The next key, without echo; nothing at the end of the input. A Ctrl-C or Ctrl-Break that
// arrives while waiting runs the program's break handler; the wait goes on when it returns.
[[nodiscard]] std::optional<std::uint8_t> readKey();
// The next byte of a device read in raw mode: as readKey, but on a terminal Ctrl-C arrives as
// the byte 3 instead of a signal.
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
