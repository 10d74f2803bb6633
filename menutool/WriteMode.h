// NewMUKS write mode: the MenuSpec text of the seed's selected tree, written into the spec
// file or, without one, onto the screen.
#pragma once

#include <string_view>

namespace karsel::menutool {

enum class WriteModeResult { done, seedNotOpened };

// Runs write mode with names already normalised (specName empty: the screen). The spec file is
// created first; if that fails, "Cannot create:" is reported and the text goes to the screen.
// A seed that cannot be opened is reported as "Cannot open:" when its name is not empty (an
// empty name is the caller's usage case). A text that cannot be written whole is not kept: a
// write that fails on the spec file gives "Cannot write:", a failed read of the seed "Cannot
// open:" with the seed name, and a tree past what the reader can hold "OUT OF MEMORY,  Menu
// too complex" with the seed name. On the screen the text stops there and the message follows.
WriteModeResult runWriteMode(std::string_view seedName, std::string_view specName);

// The main program's file messages, shared by every mode.
inline constexpr std::string_view kCannotOpen = "Cannot open:";
inline constexpr std::string_view kCannotCreate = "Cannot create:";
inline constexpr std::string_view kCannotWrite = "Cannot write:";

// A main-program message: the literal without its trailing blanks, one blank, the file name
// and an end of line, on the screen.
void writeFileMessage(std::string_view literal, std::string_view name);

// One character of the progress indicator and a backspace; the backward cycle is | / - \.
void showProgress(unsigned n, bool backward);

} // namespace karsel::menutool
