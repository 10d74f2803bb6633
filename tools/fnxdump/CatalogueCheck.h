// What fnxdump can check of a file before it lists it as a font catalogue. Pure code over bytes.
#pragma once

#include "base/Bytes.h"

#include <optional>
#include <span>
#include <string>

namespace karsel::fnxdump {

// Why `file` cannot be a font catalogue, or nothing when it can be one: shorter than the
// header and count, larger than a catalogue can be, or a record that no installer or host
// writes (a name length past the 17-byte field, control bytes in the name, or a file name
// byte that cannot stand in a DOS file name). The host's header is opaque and the installers
// never recompute the count, so neither is judged.
[[nodiscard]] std::optional<std::string> refusal(std::span<const Byte> file);

}  // namespace karsel::fnxdump
