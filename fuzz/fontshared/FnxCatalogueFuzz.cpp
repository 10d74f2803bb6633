// Fuzz target: both catalogue insertion rules. The first byte picks the rule, the next 32 are
// the new record, the rest is the catalogue. A successful insertion adds exactly one record
// or changes nothing.
#include <cstdint>
#include <cstdlib>

#include "fontinst/shared/FontCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::fontinst;
    if (size < 1 + kCatalogueRecordSize) return 0;
    const std::span<const uint8_t> in(data, size);
    CatalogueRecord rec = CatalogueRecord::decode(in.subspan(1).first<kCatalogueRecordSize>());
    const auto catalogue = in.subspan(1 + kCatalogueRecordSize);
    const bool outline = (data[0] & 1) != 0;
    rec.kind = outline ? kOutlineKind : kScalableKind;
    const CatalogueEdit e = outline ? insertOutlineRecord(catalogue, rec) : insertScalableRecord(catalogue, rec);
    (void)readCatalogue(catalogue);
    if (e.status != CatalogueStatus::ok) return 0;
    const std::size_t want = catalogue.size() + (e.added ? kCatalogueRecordSize : 0);
    if (e.file.size() != want || !readCatalogue(e.file).ok) std::abort();
    return 0;
}
