// mpbuild SOURCE [TARGET]: makes the compiled menu file. The outcome shows on the console
// only; the exit code is always 0.
#include "common/Startup.h"
#include "menucomp/MpBuild.h"

int main(int argc, char** argv)
{
    karsel::common::StartFoundation(argc, argv, karsel::common::HeapChoice::relocating);
    karsel::menucomp::RunMpBuild();
    return 0;
}
