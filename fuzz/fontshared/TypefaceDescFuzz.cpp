// Fuzz target: both ways of reading a typeface description file, and the display keys.
#include <cstdint>

#include "fontinst/shared/TypefaceDesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::fontinst;
    (void)readScalableTypeface({data, size});
    (void)readOutlineTypeface({data, size});
    (void)descriptionValue({data, size}, "menulabel", 45);
    return 0;
}
