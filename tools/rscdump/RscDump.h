// The resource file inspector's text: the header, then one line per directory entry, with the
// value length of type 10 entries and a mark on entries whose bytes lie outside the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/Bytes.h"

namespace karsel::rscdump {

// Why a file is refused, or nothing when it is a resource file.
[[nodiscard]] std::optional<std::string> refusal(std::span<const Byte> file, bool anyKind);
// The listing of a file that refusal() accepted.
[[nodiscard]] std::string listing(std::span<const Byte> file, bool anyKind);

}  // namespace karsel::rscdump
