// The start sequence of the foundation modules.
#include "common/Startup.h"

#include "common/Files.h"
#include "common/Host.h"
#include "common/INT23.h"
#include "common/NonMovingHeap.h"
#include "common/ObjHeap.h"
#include "common/RelocatingHeap.h"
#include "common/Terminal.h"

namespace karsel::common {

void StartFoundation(int argc, const char* const* argv, HeapChoice heap)
{
    static bool started = false;
    if (started) return;
    started = true;
    host::setProgramArguments(argc, argv);
    FilesInit();  // DOSCALL, FilesAux and NetLock first, then the file table
    Int23Init();
    if (heap == HeapChoice::relocating) {
        static RelocatingHeap relocating;
        (void)SelectHeap(relocating);
    } else {
        static NonMovingHeap nonMoving;
        (void)SelectHeap(nonMoving);
    }
    InitTerminal();
}

}  // namespace karsel::common
