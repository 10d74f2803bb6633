// scalinst: the scalable-font installer's program entry.
#include <malloc.h>

#include <string>
#include <vector>

#include "fontinst/scalable/ScalInst.h"
#include "platform/Program.h"

namespace {

constexpr std::string_view kUsage =
    "usage: scalinst                                 interactive; the package on drive A:\n"
    "       scalinst -b=SOURCE,ASCII|INTL,LOCATION   batch: package folder, character set,\n"
    "                                                host directory\n";

// Each typeface takes and gives back the same large blocks (the subsetter's tables by character
// identifier, a few hundred KB, and the source font). The allocator would hand freed memory
// at the top of the heap back to the system, and serve blocks this large from fresh mappings,
// so every typeface would fault the same memory in again. The installer is a short run whose
// peak is one typeface: freed memory is kept for the next one instead.
void keepFreedMemory()
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

int install(int argc, char** argv)
{
    keepFreedMemory();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return karsel::scalable::runScalInst(args);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel::program;
    return run(argc, argv, {"scalinst", kUsage}, Requests::onlyArgument, install);
}
