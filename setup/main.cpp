// The setup program: takes no arguments; its show state goes on to the setup engine.
#include "platform/Win16.h"
#include "setup/Setup.h"

int main(int, char** argv)
{
    karsel::win16::startProgram(argv[0]);
    return karsel::setup::RunSetup(karsel::win16::startShowState());
}
