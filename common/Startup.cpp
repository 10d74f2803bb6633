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

namespace {
constexpr std::string_view kTailTooLong = "Command line too long: at most 126 characters";
}  // namespace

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
    // A name cut at the end of the tail would name another file (or a file in another folder):
    // such a command line is refused rather than carried out on the cut names.
    if (host::commandTailCut()) {
        WriteString(kTailTooLong);
        WriteLineEnd();
        host::exitProgram(0);
    }
}

}  // namespace karsel::common
