// The Windows 3 functions that the setup launcher uses (and the few its stand-in engine needs),
// on the host: files through the DOS layer, windows as small files in a window folder shared
// between processes, programs started directly (never through a shell). Every call can be
// traced, one line each, to the file named by KARSEL_TRACE.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace karsel::win16 {

using HINSTANCE = std::uint16_t;
using HGLOBAL = std::uint16_t;
using HCURSOR = std::uint16_t;
using HWND = std::uint32_t;  // 0 = no window
using HFILE = int;
using BOOL = int;
using UINT = std::uint16_t;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT LFILE_ERROR = 0xFFFF;  // what _lread and _lwrite return on an error

// Records the program's start: the name by which it was started (argv[0]). Call first in main.
void startProgram(const char* argv0);
// The show state this program was started with (what WinExec passed; KARSEL_SHOW, default 1).
[[nodiscard]] int startShowState();

// ---- KERNEL -------------------------------------------------------------------------------

// The DOS name of the program file (argv[0] made absolute, mapped back through the drive
// table; links not followed), NUL-terminated and cut to size - 1. Returns the length copied.
UINT GetModuleFileName(HINSTANCE instance, char* buffer, UINT size);
// KARSEL_WINDIR (a DOS path, default C:\WINDOWS) without a trailing backslash. Returns the
// length; when buffer is too small, the size needed (with the NUL) and nothing is copied.
UINT GetWindowsDirectory(char* buffer, UINT size);

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
// 0 when the block cannot be had (the fault hook's "alloc" rule makes it so).
HGLOBAL GlobalAlloc(UINT flags, std::uint32_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
// 0 on success, the block otherwise.
HGLOBAL GlobalFree(HGLOBAL block);

struct OFSTRUCT {
    std::uint8_t cBytes = sizeof(OFSTRUCT);
    std::uint8_t fFixedDisk = 0;
    UINT nErrCode = 0;  // the DOS error of a failed call
    char szPathName[128] = {};  // the full DOS name
};
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
// Opens (OF_READ, OF_WRITE, OF_READWRITE), creates or empties (OF_CREATE) or deletes
// (OF_DELETE; returns 1) a file through the DOS layer. HFILE_ERROR on failure.
HFILE OpenFile(const char* name, OFSTRUCT& info, UINT style);
// The new position, or -1.
std::int32_t _llseek(HFILE file, std::int32_t offset, int origin);
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// 0, or HFILE_ERROR.
HFILE _lclose(HFILE file);

int lstrlen(const char* text);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
// Starts the program named by the first word of the command line (a DOS name) with the other
// words as its arguments and the show state, in the host folder of the current directory; does
// not wait. Above 31 on success; 2 (file not found), 3 (path not found) or 11 (not a program).
UINT WinExec(const char* commandLine, int show);

// ---- USER ---------------------------------------------------------------------------------

// A window is a file in the window folder (KARSEL_WINDOWS, default karsel-windows-UID under
// the runtime or temporary folder) naming its class, title, owner process, and state.
// Registers a window of this process; 0 when it cannot be written.
HWND CreateWindow(const char* className, const char* title, int show);
BOOL DestroyWindow(HWND window);
// A window of a live process whose class (any case) and title (when given) match; 0 if none.
HWND FindWindow(const char* className, const char* title);
// These windows have no popups: the window itself.
HWND GetLastActivePopup(HWND window);
BOOL BringWindowToTop(HWND window);
BOOL IsIconic(HWND window);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);

// What the window file says, for tests and the engine.
struct WindowState {
    bool exists = false;
    std::string className;
    std::string title;
    long pid = 0;
    bool iconic = false;
    bool visible = false;
    int raised = 0;
    int lastShow = 0;
};
[[nodiscard]] WindowState windowState(HWND window);

inline constexpr std::uint16_t IDC_ARROW = 32512;
inline constexpr std::uint16_t IDC_WAIT = 32514;
HCURSOR LoadCursor(HINSTANCE instance, std::uint16_t id);
// Returns the cursor shown before.
HCURSOR SetCursor(HCURSOR cursor);

// The window with the keyboard focus: none here (0).
HWND GetFocus();

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_ICONSTOP = 0x0010;
inline constexpr int IDOK = 1;
// Writes "title: text" and a line end to standard error and answers IDOK.
int MessageBox(HWND owner, const char* text, const char* title, UINT style);

// The formatter: %s, %c, %d, %u, %x, %X, %ld, %lu, %lx, %lX and %%, with an optional '-',
// '0' and width. At most 1024 characters and never more than the buffer holds (the result is
// always NUL-terminated). Returns the length.
int wsprintf(std::span<char> buffer, const char* format, ...);

} // namespace karsel::win16
