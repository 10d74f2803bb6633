// Fuzz target: the outline font loader over arbitrary file bytes, then a save of what loaded.
#include "fontinst/outline/OutlineFont.h"

#include <cstdint>

namespace {
struct NullPort : karsel::outline::LogPort {
    bool openLog(bool& existed) override { return existed = false, true; }
    void writeLog(std::string_view) override {}
    void closeLog() override {}
    void writeStderr(std::string_view) override {}
    void showLog() override {}
    std::string sessionDate() override { return "Sun Dec 20 00:00:00 2026"; }
    void exitProgram(int) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::outline;
    NullPort port;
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
