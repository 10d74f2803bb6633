// Network locking: present in the menu programs only as operations that do nothing. Each
// returns 0 (success) or FALSE.
#pragma once

#include <cstdint>

#include "common/String.h"

namespace karsel::common {

void NetLockInit();
[[nodiscard]] bool NetPresent();
[[nodiscard]] std::uint16_t NetLogin(const String& user);
[[nodiscard]] std::uint16_t NetLogout();
[[nodiscard]] std::uint16_t NetLockFile(const String& name);
[[nodiscard]] std::uint16_t NetUnlockFile(const String& name);
[[nodiscard]] std::uint16_t NetLockRecord(std::int16_t handle, std::uint32_t offset, std::uint32_t length);
[[nodiscard]] std::uint16_t NetUnlockRecord(std::int16_t handle, std::uint32_t offset, std::uint32_t length);
// Files hands the deletion of a .DB file here: nothing is deleted and 0 is returned.
[[nodiscard]] std::uint16_t NetDeleteFile(const String& name);

}  // namespace karsel::common
