// scalinst: the scalable-font installer's program entry.
#include <string>
#include <vector>

#include "fontinst/scalable/ScalInst.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return karsel::scalable::runScalInst(args);
}
