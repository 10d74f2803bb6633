// The newmuks program: the foundation starts (non-moving heap), the main module runs once,
// and every run ends with exit status 0.
#include "common/Startup.h"
#include "menutool/NewMUKS.h"

int main(int argc, char** argv)
{
    karsel::common::StartFoundation(argc, argv, karsel::common::HeapChoice::nonMoving);
    karsel::menutool::RunNewMuks();
    return 0;
}
