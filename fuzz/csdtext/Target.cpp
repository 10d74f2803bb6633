// Fuzz target: the "$CSDTXT" character-set reader.
#include "fontinst/outline/CsdText.h"

#include "fontinst/outline/TestLogPort.h"

#include <cstdint>

// Every input gets a fresh port and log, and the reader's result is dropped, so only a crash fails
// the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    karsel::outline::StringLogPort port;
    karsel::outline::ErrorLog log(port);
    (void)karsel::outline::readCharacterSet(std::span<const karsel::Byte>(data, size), "fuzz.fnx", log);
    return 0;
}
