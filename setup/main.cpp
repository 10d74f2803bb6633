// The setup program: takes no arguments; its show state goes on to the setup engine.
#include "platform/Program.h"
#include "platform/Win16.h"
#include "setup/Setup.h"

namespace {

constexpr std::string_view kUsage =
    "usage: setup\n"
    "Copies SETUP.INF and BIN\\INSTX.EXE into the Windows directory and starts the setup engine\n"
    "there when started from a diskette; from any other drive it starts BIN\\INSTX.EXE of the\n"
    "current directory.\n";

int launch(int, char** argv)
{
    karsel::win16::startProgram(argv[0]);
    return karsel::setup::RunSetup(karsel::win16::startShowState());
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel::program;
    return run(argc, argv, {"setup", kUsage}, Requests::onlyArgument, launch);
}
