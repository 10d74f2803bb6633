// The NewMUKS main module: its three argument words, the name normalisation, the mode
// decision and the usage text; the modes themselves run in WriteMode and BuildMode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/CmdLine.h"
#include "common/String.h"

namespace karsel::menutool {

inline constexpr std::size_t kNameCapacity = 64;

// Removes every extension (the last one typed is remembered, at most 10 characters); an empty
// name or "?" stays so; else appends defaultExtension, or without one the remembered
// extension: a.b.txt becomes a.txt, menu.dat with ".MU" becomes menu.MU.
void NormaliseName(common::String& name, std::string_view defaultExtension);

enum class NewMuksMode { write, check, build };

struct NewMuksArgs {
    common::String seed{kNameCapacity};
    common::String spec{kNameCapacity};     // empty in write mode
    common::String newMenu{kNameCapacity};  // empty in write and check mode
    common::String savedSpec{kNameCapacity};  // the MenuSpec output file in write mode
    NewMuksMode mode = NewMuksMode::write;
};

// Words 1 to 3 of the tail, normalised, and the mode they select.
[[nodiscard]] NewMuksArgs TakeArguments(const common::CommandTail& tail);

// The usage text, lines ended by CR LF, as the program shows it.
[[nodiscard]] std::string UsageText();
void WriteUsage();

// The main module, after the foundation has started: captures the tail and runs the mode.
void RunNewMuks();

}  // namespace karsel::menutool
