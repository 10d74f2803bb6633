// The host side of the worksheet tools: whole files read and written through the platform's
// DOS services, the engine's DOS service table bound to them, and the password file.
#pragma once

#include "base/Bytes.h"
#include "platform/Dos.h"
#include "wrpcodec/wrpcodec.h"

#include <optional>
#include <string>
#include <string_view>

namespace karsel::wrp {

// The bytes of a file ("-" = standard input), or the DOS error.
[[nodiscard]] dos::Result<Bytes> readWholeFile(std::string_view name);
[[nodiscard]] dos::Error writeWholeFile(std::string_view name, std::span<const Byte> bytes);
// The first line of a text file (without its line end).
[[nodiscard]] dos::Result<std::string> readFirstLine(std::string_view name);
// Engine services that write and seek through the platform's DOS file handles.
[[nodiscard]] WrpDosServices platformServices();
// "file not found" and the like for a DOS error number.
[[nodiscard]] std::string dosErrorText(dos::Error e);

}  // namespace karsel::wrp
