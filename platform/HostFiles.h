// Whole files by host path, for the fixture tools and inspectors: their command lines name host
// files, so no drive mapping or DOS name rules apply and names are kept as given.
#pragma once

#include "base/Bytes.h"

#include <optional>
#include <span>
#include <string_view>

namespace karsel::host {

// The whole content of a host file; nothing when it cannot be opened or read.
[[nodiscard]] std::optional<Bytes> readFile(std::string_view path);
// Everything on standard input up to its end; nothing on a read error.
[[nodiscard]] std::optional<Bytes> readStandardInput();
// Writes the bytes as the new content of the file, staged beside it and renamed over it (see
// platform/Staged.h): false when any step fails, and then the file is as it was. A link at the
// path is replaced, not written through.
[[nodiscard]] bool writeFile(std::string_view path, std::span<const Byte> bytes);
// Creates a folder and every missing folder above it; false when one cannot be made.
[[nodiscard]] bool makeFolders(std::string_view path);

} // namespace karsel::host
