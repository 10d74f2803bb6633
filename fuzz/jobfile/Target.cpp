// Fuzz target: a job file run against one small font and one character-set file in memory.
#include "fontinst/outline/SubsetGen.h"
#include "fontinst/outline/TestGeneratorHost.h"
#include "tools/mkgco/GcoText.h"

#include "fontinst/outline/TestLogPort.h"

#include <cstdint>

namespace {

// Runs the input as the job file JOB on a host in memory that also holds a fixed font and
// character set. The font is built from text on first use and kept for later inputs, while the
// host and log are made anew for each one.
const karsel::Bytes& demoFont()
{
    static const karsel::Bytes font = [] {
        auto parsed = karsel::outline::parseGcoText(
            "typeface FUZZ\nkern 0 1 -5\nchar 65 500\n  move 0 0\n  line 10 0\n  zone x 0 10\n  f16 1 0 0\n"
            "char 66 400\n  ref 0\n  xext 0 5\n  hier 1 2\n");
        return *karsel::outline::fontBytes(*parsed.font);
    }();
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::outline;
    karsel::outline::StringLogPort port;
    ErrorLog log(port);
    MemoryGeneratorHost host;
    host.files["JOB"] = karsel::Bytes(data, data + size);
    // The map takes a copy, so a job that rewrites F.GCO leaves the shared font unchanged.
    host.files["F.GCO"] = demoFont();
    std::string_view set = "$CSDTXT x\r\nLabel: L\r\n66\r\n65\r\n1 : 67\r\n";
    host.files["S.FNX"] = karsel::Bytes(set.begin(), set.end());
    (void)runJobFile("JOB", "", host, log);
    return 0;
}
