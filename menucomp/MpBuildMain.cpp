// mpbuild SOURCE [TARGET]: makes the compiled menu file. The outcome shows on the console
// only; the exit code is 0 unless the console output could not be written.
#include "common/Startup.h"
#include "menucomp/MpBuild.h"
#include "platform/Program.h"

#include <string>

namespace {

int build(int argc, char** argv)
{
    using namespace karsel;
    common::StartFoundation(argc, argv, common::HeapChoice::relocating);
    menucomp::RunMpBuild();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel;
    // The usage line of the built-in messages, with the line end the program writes.
    const std::string usage = std::string(menucomp::DefaultMessages()[0].view()) + "\r\n";
    return program::run(argc, argv, {"mpbuild", usage}, program::Requests::onlyArgument, build);
}
