// Fuzz target: list file reading, and an append that must keep every line already read and
// add one that readers see.
#include <cstdint>
#include <cstdlib>

#include "fontinst/shared/InstallerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::fontinst;
    const auto lines = readListFile({data, size});
    (void)nextScalableFontNumber(lines);
    OutlineNumbers numbers(lines);
    if (numbers.next() < 710) std::abort();
    ListLine add{"NEW.SKF", 'R', 'M', 'N', "New", "New", 700, "NEW0"};
    const auto text = formatListLine(add);
    if (!text) std::abort();
    const auto after = readListFile(appendListText({data, size}, *text, ListTrailer::space));
    // The line goes where the text ends: every old line stays and the new one follows them.
    if (after.size() != lines.size() + 1 || after.back().sourceFont != "NEW.SKF") std::abort();
    for (const ListLine& l : lines) (void)scalableRecord(l), (void)outlineRecord(l, l.stem);
    return 0;
}
