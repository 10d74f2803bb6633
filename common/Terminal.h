// The menu programs' console: characters go out through the DOS console services, keys come
// in from them, and the character 30 stands for the end of a line both ways.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/String.h"

namespace karsel::common {

inline constexpr std::uint8_t kEndOfLine = 30;
inline constexpr std::size_t kMessageWidth = 63;

// Resets the module: tab width 8, last character a blank, nothing pushed back.
void InitTerminal();
void SetTabWidth(std::uint8_t width);

// 30 writes carriage return and line feed; 127 erases the character before the cursor
// (backspace, blank, backspace); 255 cannot be written through the direct console output (it
// would read a key instead) and is dropped; anything else is written as it is.
void WriteChar(std::uint8_t c);
// Every character, trailing blanks included.
void WriteString(const String& s);
void WriteString(std::string_view s);
void WriteLineEnd();
void WriteNumber(std::uint16_t value);
// A message: the text without its trailing blanks (the text stands for a literal padded to
// 63 characters), one blank, the file name, the end of the line.
void WriteMessage(std::string_view text, const String& fileName);

// True when a key is waiting.
[[nodiscard]] bool KeyPressed();
// The pushed-back character if there is one, else the next key: a carriage return becomes
// 30, and a line feed right after an end of line is skipped. At the end of redirected input
// every read gives 30, so a line read always ends.
void ReadChar(std::uint8_t& c);
// The next ReadChar gives the last character again.
void PushBack();
// Reads and echoes a line with editing (backspace, tab to the next stop, bell when full)
// until the end of line or escape; escape keeps what was typed.
void ReadLine(String& s);

}  // namespace karsel::common
