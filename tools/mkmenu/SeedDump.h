// A readable listing of a menu file's menu structures (header, tree entries, sentence table,
// every menu and pick of every entry), made from the same field tables that read and write
// them, so that tests and people can see what a seed holds.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/Bytes.h"

namespace karsel::mkmenu {

// The listing, or nothing when the bytes are no seed (no container, header or defaults).
[[nodiscard]] std::optional<std::string> dumpSeed(std::span<const Byte> file);

} // namespace karsel::mkmenu
