// Fuzz target: list file reading, and an append that must keep every line already read.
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
    // The Ctrl-Z rule may hide the new line; it may never hide an old one.
    if (after.size() < lines.size()) std::abort();
    for (const ListLine& l : lines) (void)scalableRecord(l), (void)outlineRecord(l, l.stem);
    return 0;
}
