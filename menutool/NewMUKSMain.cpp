// The newmuks program: the foundation starts (non-moving heap), the main module runs once,
// and the run ends with exit status 0 unless the screen output could not be written.
#include "common/Startup.h"
#include "menutool/NewMUKS.h"
#include "platform/Program.h"

namespace {

int convert(int argc, char** argv)
{
    using namespace karsel;
    common::StartFoundation(argc, argv, common::HeapChoice::nonMoving);
    menutool::RunNewMuks();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel;
    const std::string usage = menutool::UsageText();
    return program::run(argc, argv, {"newmuks", usage}, program::Requests::onlyArgument, convert);
}
