// The setup launcher's main sequence, its file copy and delete, over the Windows functions.
#include "setup/Setup.h"

#include <cstdint>

#include "platform/Staged.h"
#include "platform/Win16.h"

namespace karsel::setup {
namespace {

using namespace win16;

constexpr UINT kPathSize = 256;  // paths of up to 255 characters
constexpr UINT kWindowsDirMax = 250;

// Copies source through the buffer into a new version of target, staged in `staged` (the old
// target stays until the caller commits it); false on any short transfer or failed close, and
// for a target that is the source itself.
bool CopyFile(const char* source, const char* target, dos::StagedOutput& staged, std::uint8_t* buffer)
{
    OFSTRUCT info;
    HFILE in = OpenFile(source, info, OF_READ);
    if (in == HFILE_ERROR) return false;
    auto created = dos::sameHostFile(source, target) ? dos::Result<dos::StagedOutput>{{}, dos::err::accessDenied}
                                                     : dos::stageOutput(target);
    if (!created.ok()) {
        (void)_lclose(in);
        return false;
    }
    staged = std::move(created.value);
    const auto out = static_cast<HFILE>(staged.handle());
    std::int32_t size = _llseek(in, 0, 2);
    if (size < 0 || _llseek(in, 0, 0) < 0) {
        (void)_lclose(in);
        return false;
    }
    bool ok = true;
    auto total = static_cast<std::uint32_t>(size);
    for (std::uint32_t done = 0; ok && done < total;) {
        UINT chunk = static_cast<UINT>(total - done >= kCopyBufferSize ? kCopyBufferSize : total - done);
        ok = _lread(in, buffer, chunk) == chunk && _lwrite(out, buffer, chunk) == chunk;
        done += chunk;
    }
    if (_lclose(in) != 0) ok = false;
    if (_lclose(out) != 0) ok = false;
    return ok;
}

void ShowCopyError(const char* windowsDir)
{
    char text[512];
    wsprintf(text,
             "There was an error copying files to your %s subdirectory. Please correct the problem and run "
             "Setup again.",
             windowsDir);
    MessageBox(GetFocus(), text, "Setup", MB_OK | MB_ICONSTOP);
}

// A running engine's window is restored and raised; true when there was one.
bool BringEngineForward()
{
    HWND engine = FindWindow(kEngineClass, nullptr);
    if (engine == 0) return false;
    HWND popup = GetLastActivePopup(engine);
    BringWindowToTop(popup);
    if (IsIconic(popup)) ShowWindow(popup, SW_RESTORE);
    return true;
}

// Started from a diskette: copy the script and the engine into the Windows directory, then
// start the engine from there.
void InstallFromDiskette(const char* sourceDir, std::uint8_t* buffer, int showState)
{
    char windowsDir[kPathSize] = {};
    UINT length = GetWindowsDirectory(windowsDir, kWindowsDirMax);
    bool haveDir = length > 0 && length < kWindowsDirMax;
    char infSource[kPathSize], infTarget[kPathSize], exeSource[kPathSize], exeTarget[kPathSize];
    wsprintf(infSource, "%sSETUP.INF", sourceDir);
    wsprintf(exeSource, "%sBIN\\INSTX.EXE", sourceDir);
    wsprintf(infTarget, "%s\\SETUP.INF", windowsDir);
    wsprintf(exeTarget, "%s\\INSTX.EXE", windowsDir);

    // Both copies are staged and put in place together: after any failure the Windows directory
    // holds the script and engine it held before, both whole.
    SetCursor(LoadCursor(0, IDC_WAIT));
    dos::StagedOutput inf, exe;
    bool ok = haveDir && CopyFile(infSource, infTarget, inf, buffer);
    if (ok) ok = CopyFile(exeSource, exeTarget, exe, buffer);
    if (ok) {
        dos::StagedOutput* both[] = {&inf, &exe};
        ok = dos::commitTogether(both) == dos::err::none;
    }
    inf.abandon();
    exe.abandon();
    SetCursor(LoadCursor(0, IDC_ARROW));

    if (!ok) {
        ShowCopyError(windowsDir);
        return;
    }
    char commandLine[1024];
    wsprintf(commandLine, "%s %s %s %s %s", exeTarget, kGuardKeyword, sourceDir, infTarget, exeTarget);
    (void)WinExec(commandLine, showState);
}

}  // namespace

int RunSetup(int showState)
{
    if (BringEngineForward()) return 0;

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kCopyBufferSize);
    auto* buffer = static_cast<std::uint8_t*>(block ? GlobalLock(block) : nullptr);
    if (!buffer) {
        // Without the copy buffer nothing can be copied: say so, start nothing.
        char windowsDir[kPathSize] = {};
        (void)GetWindowsDirectory(windowsDir, kWindowsDirMax);
        ShowCopyError(windowsDir);
        if (block) GlobalFree(block);
        return 0;
    }

    char ownPath[kPathSize] = {};
    (void)GetModuleFileName(0, ownPath, kPathSize);
    char sourceDir[kPathSize] = {};
    int cut = lstrlen(ownPath);
    while (cut > 0 && ownPath[cut - 1] != '\\') --cut;
    for (int i = 0; i < cut; ++i) sourceDir[i] = ownPath[i];

    if (ownPath[0] == 'A' || ownPath[0] == 'B') {
        InstallFromDiskette(sourceDir, buffer, showState);
    } else {
        char commandLine[1024];
        wsprintf(commandLine, "BIN\\INSTX.EXE %s %s", kGuardKeyword, sourceDir);
        (void)WinExec(commandLine, showState);
    }

    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
}

}  // namespace karsel::setup
