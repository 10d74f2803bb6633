// Fuzz target: tfp.cfg reading; every entry's names stay within their widths.
#include <cstdint>
#include <cstdlib>

#include "fontinst/scalable/TfpConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const karsel::scalable::TfpConfig c = karsel::scalable::readTfpConfig({data, size});
    if (c.packageName.size() > 11) std::abort();
    for (const auto& f : c.faces)
        if (f.tdfName.size() > 12 || f.skfName.size() > 12) std::abort();
    (void)c.serves(1);
    return 0;
}
