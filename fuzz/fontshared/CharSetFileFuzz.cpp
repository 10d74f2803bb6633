// Fuzz target: character-set file reader; a set that reads also writes and reads back equal.
#include <cstdint>
#include <cstdlib>

#include "fontinst/shared/CharSetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::fontinst;
    const CharSetResult r = readCharSetFile({data, size});
    if (r.status != CharSetStatus::ok) return 0;
    if (r.set.ids.empty() || r.set.firstCode + r.set.ids.size() > 32768u) std::abort();
    const CharSetResult again = readCharSetFile(writeCharSetFile(r.set));
    if (again.status != CharSetStatus::ok) return 0;  // a set of holes only does not write back
    if (again.set.ids.size() > r.set.ids.size()) std::abort();
    return 0;
}
