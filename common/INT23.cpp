// The break flag and the two break handlers of the menu programs.
#include "common/INT23.h"

#include "platform/Break.h"

namespace karsel::common {
namespace {

bool breakFlag = false;
bool installed = false;

void OnCtrlBreak(ctrlbreak::Key) { breakFlag = true; }
// Ctrl-C checking is off and interrupt 23h returns at once: the key does nothing.
void OnCtrlC(ctrlbreak::Key) {}

}  // namespace

void Int23Init()
{
    if (installed) return;
    installed = true;
    breakFlag = false;
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlC, OnCtrlC);
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlBreak, OnCtrlBreak);
}

void Int23Done()
{
    if (!installed) return;
    installed = false;
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlC, nullptr);
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlBreak, nullptr);
}

bool BreakFlag() { return breakFlag; }
void SetBreakFlag(bool on) { breakFlag = on; }

}  // namespace karsel::common
