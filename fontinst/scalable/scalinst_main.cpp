// scalinst: the scalable-font installer's program entry.
#include <string>
#include <vector>

#include "fontinst/scalable/ScalInst.h"
#include "platform/Program.h"

namespace {

constexpr std::string_view kUsage =
    "usage: scalinst                                 interactive; the package on drive A:\n"
    "       scalinst -b=SOURCE,ASCII|INTL,LOCATION   batch: package folder, character set,\n"
    "                                                host directory\n";

int install(int argc, char** argv)
{
    // Each typeface takes and gives back the same large blocks (the subsetter's tables by
    // character identifier, a few hundred KB, and the source font); the installer is a short
    // run whose peak is one typeface, so freed memory is kept for the next one.
    karsel::program::keepFreedMemory();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return karsel::scalable::runScalInst(args);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel::program;
    return run(argc, argv, {"scalinst", kUsage}, Requests::onlyArgument, install);
}
