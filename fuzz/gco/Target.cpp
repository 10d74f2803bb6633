// Fuzz target: the outline font loader over arbitrary file bytes, then a save of what loaded.
#include "fontinst/outline/OutlineFont.h"

#include "fontinst/outline/TestLogPort.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::outline;
    karsel::outline::StringLogPort port;
    ErrorLog log(port);
    MemoryTable memory(log, nullptr);
    BufferFontFile file(karsel::Bytes(data, data + size));
    auto font = loadFont(file, log, memory);
    if (font) {
        BufferFontFile out;
        (void)saveFont(out, *font, log);
    }
    return 0;
}
