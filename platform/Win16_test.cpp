// The Windows functions of the setup launcher on real folders and processes.
#include "platform/TestFolder.h"
#include "platform/Win16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace karsel::win16 {
namespace {

using karsel::testing::TestFolder;

TEST(Win16, Formatter)
{
    struct Case {
        std::string got;
        const char* want;
    };
    char b[64];
    // No size is passed: the array's own type tells wsprintf how much it may store. The text is
    // copied out of b at once because every case reuses that buffer.
    auto f = [&](auto... args) {
        wsprintf(b, args...);
        return std::string(b);
    };
    // The sign counts toward a zero-padded width: -12 under %05d gives -0012. A null string prints
    // as nothing.
    Case cases[] = {
        {f("%s\\SETUP.INF", "C:\\WINDOWS"), "C:\\WINDOWS\\SETUP.INF"},
        {f("%d|%5d|%-4d|%05d", -7, 42, 3, -12), "-7|   42|3   |-0012"},
        {f("%u %x %X %lu %lx", 7u, 255u, 255u, 4000000000ul, 0xABCDEFul), "7 ff FF 4000000000 abcdef"},
        {f("%c%c 100%%", 'o', 'k'), "ok 100%"},
        {f("%s", static_cast<const char*>(nullptr)), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    char small[6];
    // Six bytes hold five characters and the terminator. The result is the count stored, 5, not
    // the 13 characters of the full text.
    EXPECT_EQ(wsprintf(small, "%s", "too long text"), 5);
    EXPECT_STREQ(small, "too l");
    EXPECT_EQ(lstrlen("abc"), 3);
    EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(Win16, ModuleAndWindowsDirectory)
{
    TestFolder t;
    t.put("disk/SETUP", "x");
    // With drive A mapped to the disk folder, the host path disk/SETUP is reported as A:\SETUP, 8
    // characters.
    TestFolder::setting("KARSEL_DRIVE_A", t.path("disk"));
    startProgram(t.path("disk/SETUP").c_str());
    char b[256];
    EXPECT_EQ(GetModuleFileName(0, b, sizeof b), 8);
    EXPECT_STREQ(b, "A:\\SETUP");
    char tiny[4];
    EXPECT_EQ(GetModuleFileName(0, tiny, sizeof tiny), 3);
    EXPECT_STREQ(tiny, "A:\\");
    unsetenv("KARSEL_DRIVE_A");

    unsetenv("KARSEL_WINDIR");
    EXPECT_EQ(GetWindowsDirectory(b, sizeof b), 10);
    EXPECT_STREQ(b, "C:\\WINDOWS");
    // The trailing backslash is dropped, so callers can append "\\NAME" without doubling it.
    setenv("KARSEL_WINDIR", "D:\\WIN\\", 1);
    EXPECT_EQ(GetWindowsDirectory(b, sizeof b), 6);
    EXPECT_STREQ(b, "D:\\WIN");
    // The marker text shows that a buffer too small is left untouched. The result 7 is the 6
    // characters of D:\WIN plus the terminator, so a result not below the buffer size means
    // failure.
    std::strcpy(tiny, "ab");
    EXPECT_EQ(GetWindowsDirectory(tiny, sizeof tiny), 7);  // the size needed; nothing copied
    EXPECT_STREQ(tiny, "ab");
    unsetenv("KARSEL_WINDIR");
}

TEST(Win16, GlobalMemory)
{
    TestFolder t;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16384);
    ASSERT_NE(h, 0);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[16383], 0);
    // FALSE is the good result here: the single lock is released and the count is back at zero.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    // The fault hits just the next allocation: the 16384-byte request fails and the 16-byte one
    // after it succeeds.
    fault::set(*fault::parse("alloc:1"));
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16384), 0);
    EXPECT_NE(h = GlobalAlloc(GMEM_MOVEABLE, 16), 0);
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST(Win16, FilesOverTheDosLayer)
{
    TestFolder t;
    t.put("src.txt", "0123456789");
    OFSTRUCT of;
    HFILE in = OpenFile("C:\\SRC.TXT", of, OF_READ);
    ASSERT_NE(in, HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\SRC.TXT");
    HFILE out = OpenFile("dst.txt", of, OF_CREATE);
    ASSERT_NE(out, HFILE_ERROR);
    // Seeking 0 bytes from the end (origin 2) yields the file size, 10. From offset 4, a read of
    // 16 bytes then returns the 6 that remain.
    EXPECT_EQ(_llseek(in, 0, 2), 10);
    EXPECT_EQ(_llseek(in, 4, 0), 4);
    char buf[16];
    EXPECT_EQ(_lread(in, buf, 16), 6);
    EXPECT_EQ(_lwrite(out, buf, 6), 6);
    EXPECT_EQ(_lclose(in), 0);
    EXPECT_EQ(_lclose(out), 0);
    EXPECT_EQ(_lclose(out), HFILE_ERROR);
    EXPECT_EQ(_lread(out, buf, 1), LFILE_ERROR);
    EXPECT_EQ(_llseek(out, 0, 0), -1);
    EXPECT_EQ(t.get("DST.TXT"), "456789");

    EXPECT_EQ(OpenFile("nosuch.txt", of, OF_READ), HFILE_ERROR);
    // 2 is the DOS code for a file not found.
    EXPECT_EQ(of.nErrCode, 2);
    // A successful delete returns 1 and leaves no handle to close.
    EXPECT_EQ(OpenFile("dst.txt", of, OF_DELETE), 1);
    EXPECT_FALSE(t.exists("DST.TXT"));
    EXPECT_EQ(OpenFile("dst.txt", of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
}

TEST(Win16, WindowsAcrossProcesses)
{
    TestFolder t;
    setenv("KARSEL_WINDOWS", t.path("windows").c_str(), 1);
    // The lookup must also cope with a window folder that the test has not made yet.
    EXPECT_EQ(FindWindow("INSTXAPP", nullptr), 0u);
    // A window left behind by a process that is gone is not found.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    // Reaping matters: an unreaped child would keep its pid in use and still look like a living
    // owner.
    waitpid(gone, nullptr, 0);
    mkdir(t.path("windows").c_str(), 0700);
    std::ofstream(t.path("windows/1.win")) << "class INSTXAPP\ntitle Setup\npid " << gone << "\niconic 0\n";
    EXPECT_EQ(FindWindow("INSTXAPP", nullptr), 0u);

    HWND w = CreateWindow("INSTXAPP", "Setup", SW_SHOWMINIMIZED);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(FindWindow("instxapp", nullptr), w);
    EXPECT_EQ(FindWindow("INSTXAPP", "Other"), 0u);
    EXPECT_EQ(FindWindow("OTHER", nullptr), 0u);
    EXPECT_EQ(GetLastActivePopup(w), w);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(BringWindowToTop(w));
    // ShowWindow returns whether the window was visible before the call; a minimized window counts
    // as visible.
    EXPECT_TRUE(ShowWindow(w, SW_RESTORE));
    WindowState s = windowState(w);
    EXPECT_FALSE(s.iconic);
    EXPECT_EQ(s.raised, 1);
    EXPECT_EQ(s.lastShow, SW_RESTORE);
    EXPECT_EQ(s.pid, getpid());
    EXPECT_FALSE(ShowWindow(w, SW_HIDE) == 0);
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));  // was hidden
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(FindWindow("INSTXAPP", nullptr), 0u);
    EXPECT_FALSE(BringWindowToTop(w));
    unsetenv("KARSEL_WINDOWS");
}

TEST(Win16, CursorsMessagesAndTrace)
{
    TestFolder t;
    setenv("KARSEL_TRACE", t.path("trace").c_str(), 1);
    startProgram("/x/SETUP");
    HCURSOR before = SetCursor(LoadCursor(0, IDC_WAIT));
    EXPECT_EQ(SetCursor(LoadCursor(0, IDC_ARROW)), IDC_WAIT);
    (void)before;
    EXPECT_EQ(GetFocus(), 0u);
    ::testing::internal::CaptureStderr();
    // The flags reach the trace as their sum: MB_OK is 0 and MB_ICONSTOP 16.
    EXPECT_EQ(MessageBox(0, "Text here", "Setup", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Setup: Text here\n");
    unsetenv("KARSEL_TRACE");
    EXPECT_EQ(t.get("trace"),
              "SETUP LoadCursor IDC_WAIT\nSETUP SetCursor IDC_WAIT\nSETUP LoadCursor IDC_ARROW\n"
              "SETUP SetCursor IDC_ARROW\nSETUP GetFocus -> 0\nSETUP MessageBox 0 16 Setup: Text here\n");
}

TEST(Win16, WinExecStartsProgramsWithoutAShell)
{
    TestFolder t;
    // A program that leaves its arguments, show state and folder in a file.
    t.put("bin/show", "#!/bin/sh\necho \"$@|$KARSEL_SHOW|$(pwd)\" > \"$OUT\"\n");
    t.put("work/x");
    setenv("OUT", t.path("out").c_str(), 1);
    ASSERT_EQ(dos::changeDirectory("\\WORK"), 0);
    // Results above 32 mean success. The double space only separates arguments, and ";echo three"
    // stays argument text, where a shell would run it as a second command.
    EXPECT_EQ(WinExec("C:\\BIN\\SHOW one  two;echo three", SW_SHOWMINIMIZED), 33);
    // WinExec does not wait for the program, so the test polls for up to two seconds.
    for (int i = 0; i < 100 && !t.exists("out"); ++i) usleep(20000);
    // The script's redirection creates the file before echo fills it, hence one more pause.
    usleep(20000);
    EXPECT_EQ(t.get("out"), "one two;echo three|2|" + t.path("work") + "\n");
    // Failures come back as DOS-style codes: 2 for a missing file, 3 for a missing folder, 11 for
    // something that is not a program, here a folder.
    EXPECT_EQ(WinExec("C:\\BIN\\NOSUCH", SW_SHOWNORMAL), 2);
    EXPECT_EQ(WinExec("C:\\NODIR\\X", SW_SHOWNORMAL), 3);
    EXPECT_EQ(WinExec("C:\\WORK", SW_SHOWNORMAL), 11);
    EXPECT_EQ(WinExec("", SW_SHOWNORMAL), 2);
    unsetenv("OUT");
    // Collects children that have ended, without blocking, so they do not linger as zombies in the
    // test process.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace
}  // namespace karsel::win16
