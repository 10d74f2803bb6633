// OUTLINST gcodir,symbolsetname,sfodir: installs outline typefaces from the vendor's diskettes.
#include "fontinst/outline/Outlinst.h"
#include "platform/Program.h"

namespace {

// Passes the command-line arguments, without the program name, to an installer that reports
// through a DOS log port. The shared program runner receives this function and the usage text and
// calls it.
int install(int argc, char** argv)
{
    using namespace karsel::outline;
    DosLogPort port;
    ErrorLog log(port);
    Installer installer(log);
    std::vector<std::string> args(argv + 1, argv + argc);
    return installer.run(args);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel::program;
    return run(argc, argv, {"outlinst", karsel::outline::kUsageText}, Requests::onlyArgument, install);
}
