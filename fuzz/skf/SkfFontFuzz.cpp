// Fuzz target for the scalable font reader, the inspector and the subsetter. Byte 0 holds the
// subset options and the first code of the set; the rest is the font. The set maps the font's
// own identifiers, so that the subset goes deep. A font that passes the consistency check
// must give a subset font that passes it too, and whose header completes.
#include "fontinst/scalable/SkfCheck.h"
#include "fontinst/scalable/SkfHeader.h"
#include "fontinst/scalable/SkfSubset.h"
#include "tools/skfdump/SkfDump.h"

#include <cstdlib>

using namespace karsel;
using namespace karsel::scalable;

namespace {

// Identifiers of the first present characters, in directory order, with a hole after each.
fontinst::CharSet setFromFont(std::span<const Byte> font, Byte control)
{
    fontinst::CharSet set;
    set.firstCode = static_cast<std::uint16_t>(control >> 2);
    FontLayout layout;
    DirectoryView dir;
    if (readLayout(font, layout) || readDirectory(font, layout, dir))
        return set;
    for (std::size_t k = 0; k + 1 < dir.entries && set.ids.size() < 64; ++k) {
        const std::uint32_t at = directoryEntry(font, layout.key, dir, k);
        const std::uint32_t next = directoryEntry(font, layout.key, dir, k + 1);
        if (next < at + 2 || next > font.size())
            continue;
        const std::uint16_t id = loadWord(font.data() + at, layout.key);
        set.ids.push_back(static_cast<std::int16_t>(id & 0x7FFF));
        if (k % 3 == 0)
            set.ids.push_back(fontinst::CharSet::kNoCharacter);
    }
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Byte control = data[0];
    const std::span<const Byte> font(data + 1, size - 1);
    (void)skfdump::dumpFont(font);
    const bool consistent = !checkFont(font);
    const SubsetOptions options{(control & 1) != 0, (control & 2) != 0};
    const SubsetOutcome out = subsetFont(font, setFromFont(font, control), options, FontDate{5, 6, 1992});
    if (out.result != kSubsetOk)
        return 0;
    Bytes subset = out.font;
    if (consistent && (checkFont(subset) || completeHeader(subset)))
        std::abort();
    return 0;
}
