// The empty network locking operations.
#include "common/NetLock.h"

namespace karsel::common {

// Answers the locking calls without touching a network or a file. NetPresent is false and the
// status calls return 0, so callers checking only the status see success.
void NetLockInit() {}
bool NetPresent() { return false; }
std::uint16_t NetLogin(const String&) { return 0; }
std::uint16_t NetLogout() { return 0; }
std::uint16_t NetLockFile(const String&) { return 0; }
std::uint16_t NetUnlockFile(const String&) { return 0; }
std::uint16_t NetLockRecord(std::int16_t, std::uint32_t, std::uint32_t) { return 0; }
std::uint16_t NetUnlockRecord(std::int16_t, std::uint32_t, std::uint32_t) { return 0; }
std::uint16_t NetDeleteFile(const String&) { return 0; }

}  // namespace karsel::common
