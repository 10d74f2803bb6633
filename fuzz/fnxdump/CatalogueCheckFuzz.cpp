// Fuzz target: fnxdump's check of a font catalogue. A file the check accepts is one that the
// catalogue reader reads, with a name of at most 17 characters in every record.
#include <cstdint>
#include <cstdlib>

#include "fontinst/shared/FontCatalogue.h"
#include "tools/fnxdump/CatalogueCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel;
    const std::span<const uint8_t> file(data, size);
    if (fnxdump::refusal(file)) return 0;
    const fontinst::CatalogueView view = fontinst::readCatalogue(file);
    if (!view.ok) std::abort();
    for (const fontinst::CatalogueRecord& r : view.records)
        if (r.nameLength > 17) std::abort();
    return 0;
}
