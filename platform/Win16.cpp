// The Windows 3 functions of the setup launcher on the host: module and Windows directory
// names, global memory, files over the DOS layer, windows as files shared between processes,
// cursors, the message box, the formatter and starting programs without a shell.
#include "platform/Win16.h"

#include "platform/Console.h"
#include "platform/DosState.h"
#include "platform/Fault.h"
#include "platform/HostFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Emulates a small set of Windows calls on a POSIX host by turning them into DOS-layer calls,
// files and processes. startProgram must run first, because GetModuleFileName and the label on
// each trace line read the name it stores. The memory blocks and the current cursor live in this
// process, while a window is a small text file that other processes can read; window calls load it
// into a WindowState, change that and write it back whole. WinExec splits a command line, checks
// the program file and hands over to spawn, which passes the show state on in the environment for
// startShowState to read in the new program.
extern char** environ;

namespace karsel::win16 {
namespace {

// ---- Trace ----------------------------------------------------------------------------------

std::string& programName()
{
    // Empty until startProgram fills it; GetModuleFileName and trace both read it.
    static std::string name;
    return name;
}

// Each line starts with the program's file name, so that the lines of a launcher and of the
// program it starts can be told apart in one trace.
void trace(const std::string& call)
{
    // The variable is looked up at each call, and unset or empty means no trace. A started program
    // inherits it through the environment spawn copies, so both programs write to the same file.
    const char* file = std::getenv("KARSEL_TRACE");
    if (!file || !*file) return;
    const std::string& program = programName();
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
    std::string line = program.substr(program.rfind('/') + 1) + " " + call;
    // Append mode and a single write for the whole line let several processes share the file
    // without overwriting each other's lines. A trace that cannot be opened is dropped, and the
    // traced call goes on as usual.
    int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    std::string out = line + "\n";
    (void)!::write(fd, out.data(), out.size());
    ::close(fd);
}

std::string str(long v) { return std::to_string(v); }

// Cuts the text to size - 1 characters and ends it with a NUL: ten characters into a buffer of 8
// leave seven and the NUL. With size 0 nothing is written, not even the NUL.
void copyOut(std::string_view text, char* buffer, std::size_t size)
{
    if (size == 0) return;
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// ---- Program start ------------------------------------------------------------------------

// argv[0] as an absolute host path: as given when it holds a '/', else found on PATH.
std::string absoluteProgram(const std::string& argv0)
{
    if (argv0.find('/') != std::string::npos) {
        // A relative name is joined to the folder that is current now, so this has to run before
        // the program changes its folder.
        if (argv0[0] == '/') return argv0;
        char cwd[PATH_MAX];
        return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + argv0 : argv0;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty PATH entry stands for the current folder, as in the shell.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + argv0;
        // The candidate holds a '/', so the inner call takes the first branch and does not search
        // again; it is there for relative PATH entries. With PATH "bin:/usr/bin" in /home/u,
        // "setup" is tried as "bin/setup" and becomes "/home/u/bin/setup".
        if (access(candidate.c_str(), X_OK) == 0) return absoluteProgram(candidate);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return argv0;
}

// ---- Global memory ------------------------------------------------------------------------

struct Block {
    // Held by pointer, so the address GlobalLock hands out stays the same when the Block is moved
    // into the table or other blocks come and go. It ends with GlobalFree.
    std::unique_ptr<std::uint8_t[]> bytes;
    // Counts GlobalLock calls not yet undone. It decides what GlobalUnlock returns, but does not
    // keep GlobalFree from releasing the block.
    int locks = 0;
};

std::map<HGLOBAL, Block>& blocks()
{
    static std::map<HGLOBAL, Block> b;
    return b;
}

// ---- Windows --------------------------------------------------------------------------------

// The window folder. The default lies in a folder that other users can write to (/tmp), so it
// is used only when it is a real folder (no link) of this user; otherwise there are no windows.
std::string windowFolder()
{
    // A folder named by the variable is taken as it is; the checks below apply to the default one.
    // It is not created here either, which is why CreateWindow makes it.
    if (const char* set = std::getenv("KARSEL_WINDOWS"); set && *set) return set;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (runtime && *runtime) ? runtime : "/tmp";
    std::string folder = base + "/karsel-windows-" + std::to_string(getuid());
    // The result is ignored because the folder usually exists already; the lstat below decides
    // whether it can be used. lstat rather than stat, so that a link is seen as a link and
    // refused.
    mkdir(folder.c_str(), 0700);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return std::string();
    return folder;
}

// Empty when there is no usable window folder.
std::string windowFile(HWND window)
{
    std::string folder = windowFolder();
    return folder.empty() ? folder : folder + "/" + std::to_string(window) + ".win";
}

// Signal 0 tests for existence without sending anything, and EPERM means the process exists but
// belongs to another user. The pid > 0 test matters because kill takes 0 and negative numbers as
// process groups, and a window file without a pid line reads as 0.
bool processAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Parses the "key value" lines that writeWindow produces, so the two must change together. Unknown
// keys are skipped and missing ones keep their defaults. Window 0, no window folder or an
// unreadable file all give a state whose exists is false.
WindowState readWindow(HWND window)
{
    WindowState s;
    std::string file = windowFile(window);
    if (window == 0 || file.empty()) return s;
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return s;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string_view l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        // Only the first blank separates, so a title keeps its own: "title Setup Program" gives
        // the key "title" and the value "Setup Program".
        std::size_t blank = l.find(' ');
        std::string_view key = l.substr(0, blank);
        std::string value(blank == std::string_view::npos ? std::string_view() : l.substr(blank + 1));
        if (key == "class") s.className = value;
        else if (key == "title") s.title = value;
        else if (key == "pid") s.pid = std::atol(value.c_str());
        else if (key == "iconic") s.iconic = value == "1";
        else if (key == "visible") s.visible = value == "1";
        else if (key == "raised") s.raised = std::atoi(value.c_str());
        else if (key == "show") s.lastShow = std::atoi(value.c_str());
    }
    std::fclose(f);
    // The class name marks a real window, so a file without one, or with an empty one, counts as
    // no window.
    s.exists = !s.className.empty();
    return s;
}

// Written as a staged file and renamed, so a reader in another process never sees half, and a
// link planted in the window folder is replaced, never written through.
bool writeWindow(HWND window, const WindowState& s)
{
    std::string text = "class " + s.className + "\ntitle " + s.title + "\npid " + str(s.pid) + "\niconic " +
                       (s.iconic ? "1" : "0") + "\nvisible " + (s.visible ? "1" : "0") + "\nraised " + str(s.raised) +
                       "\nshow " + str(s.lastShow) + "\n";
    std::string target = windowFile(window);
    return !target.empty() && host::writeFile(target, asBytes(text));
}

// Changes the state in memory only; the caller writes it back. Hiding leaves iconic alone, and so
// do the plain show commands, so a minimized window that is hidden and shown with SW_SHOW is still
// minimized. Restoring goes through the default branch, as does any number not listed.
void applyShow(WindowState& s, int command)
{
    switch (command) {
    case SW_HIDE: s.visible = false; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        s.iconic = true;
        s.visible = true;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case SW_SHOWNA: s.visible = true; break;
    default:  // normal, maximized, restore
        s.iconic = false;
        s.visible = true;
        break;
    }
    s.lastShow = command;
}

bool sameClass(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// ---- Starting programs ----------------------------------------------------------------------

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Starts host program with args; the error number of a failed start goes back through a pipe
// that closes on a successful exec.
UINT spawn(const std::string& program, const std::vector<std::string>& args, int show)
{
    // Worked out before the fork, but entered in the child, so the launcher's own host folder does
    // not change.
    auto cwd = dos::hostPath(".");
    int pipeFd[2];
    // Close-on-exec is what reports success: a successful exec closes the child's write end, and
    // the parent then reads end of file instead of an error number.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return 0;
    // The inherited KARSEL_SHOW is left out before the new one is added, so the program started
    // sees one value, not the one this program was started with.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KARSEL_SHOW=", 12) != 0) env.emplace_back(*e);
    env.push_back("KARSEL_SHOW=" + std::to_string(show));
    // These arrays hold pointers into program, args and env, so none of those may change from here
    // until the exec. Both need the closing null pointer that execve looks for.
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Output held back here is written first, so it comes before anything the new program prints.
    console::flush();
    dos::detail::flushAllWrites();  // the program started may read what this one wrote
    pid_t child = fork();
    if (child < 0) {
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        return 0;
    }
    if (child == 0) {
        ::close(pipeFd[0]);
        if (cwd.ok() && chdir(cwd.value.c_str()) != 0) {
            // The folder went away: the program starts where the launcher is.
        }
        execve(program.c_str(), argv.data(), envp.data());
        int e = errno;
        (void)!::write(pipeFd[1], &e, sizeof e);
        // _exit and not exit: the child is a copy of the launcher and must not run its exit
        // handlers or flush its copied buffers.
        _exit(127);
    }
    ::close(pipeFd[1]);
    int childErrno = 0;
    ssize_t n;
    // The parent's write end has to be closed by now, or this read would wait for an end of file
    // that cannot come. A signal that interrupts the read just repeats it.
    do {
        n = ::read(pipeFd[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFd[0]);
    // A full error number means the exec failed: a missing file gives 2, any other reason 11.
    // Otherwise the program is running, and 33 lies above the limit of 31 that callers test. The 0
    // returned further up means the pipe or the fork failed.
    if (n == static_cast<ssize_t>(sizeof childErrno)) return childErrno == ENOENT ? 2 : 11;
    return 33;
}

// ---- The formatter ------------------------------------------------------------------------

void appendPadded(std::string& out, std::string_view text, int width, bool left, char pad)
{
    std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    // Worked out before a minus sign is split off, so the total width still holds: "-42" with
    // width 5 and zero padding has a fill of 2 and becomes "-0042". Text longer than the width is
    // not cut.
    std::size_t fill = text.size() < w ? w - text.size() : 0;
    if (!left) {
        // Zero padding goes after a minus sign.
        if (pad == '0' && !text.empty() && text[0] == '-') {
            out += '-';
            text.remove_prefix(1);
        }
        out.append(fill, pad);
    }
    out += text;
    if (left) out.append(fill, ' ');
}

} // namespace

void startProgram(const char* argv0) { programName() = absoluteProgram(argv0 ? argv0 : ""); }

int startShowState()
{
    const char* text = std::getenv("KARSEL_SHOW");
    if (!text || !*text) return SW_SHOWNORMAL;
    int v = std::atoi(text);
    // A number outside 0 to 10 is replaced by the normal state: "12" gives SW_SHOWNORMAL.
    return (v >= 0 && v <= 10) ? v : SW_SHOWNORMAL;
}

UINT GetModuleFileName(HINSTANCE, char* buffer, UINT size)
{
    // A program file that has no DOS name gives an empty text and the length 0.
    auto name = dos::dosNameOf(programName());
    std::string text = name ? *name : std::string();
    copyOut(text, buffer, size);
    UINT n = size ? static_cast<UINT>(std::min<std::size_t>(text.size(), size - 1u)) : 0;
    trace("GetModuleFileName -> " + std::string(buffer, n));
    return n;
}

UINT GetWindowsDirectory(char* buffer, UINT size)
{
    const char* set = std::getenv("KARSEL_WINDIR");
    std::string dir = (set && *set) ? set : "C:\\WINDOWS";
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    trace("GetWindowsDirectory -> " + dir);
    // The two kinds of result are told apart by comparing with size. "C:\WINDOWS" has 10
    // characters: a size of 11 copies it and returns 10, while a size of 10 copies nothing and
    // returns 11. The cap keeps the number within the 16-bit UINT.
    if (dir.size() + 1 > size) return static_cast<UINT>(std::min<std::size_t>(dir.size() + 1, 0xFFFF));
    copyOut(dir, buffer, size);
    return static_cast<UINT>(dir.size());
}

HGLOBAL GlobalAlloc(UINT flags, std::uint32_t bytes)
{
    HGLOBAL handle = 0;
    // The fault hook is asked first, so it sees requests of any size. Above 1 MiB the answer is 0,
    // like any other failure.
    if (!fault::hit(fault::Op::alloc, "") && bytes <= 1024u * 1024u) {
        // Takes the lowest free number from 1 up, since 0 means failure. A freed handle is
        // therefore given out again: after 1, 2 and 3, freeing 2 makes the next block 2.
        handle = 1;
        while (blocks().count(handle)) ++handle;
        Block b;
        // A request for 0 bytes still gets one byte, so the block has an address of its own and
        // locking it does not look like a failure.
        b.bytes = std::make_unique<std::uint8_t[]>(std::max<std::uint32_t>(bytes, 1));
        if (flags & GMEM_ZEROINIT) std::memset(b.bytes.get(), 0, bytes);
        blocks()[handle] = std::move(b);
    }
    trace("GlobalAlloc " + str(bytes) + " -> " + str(handle));
    return handle;
}

void* GlobalLock(HGLOBAL block)
{
    auto it = blocks().find(block);
    trace("GlobalLock " + str(block));
    if (it == blocks().end()) return nullptr;
    ++it->second.locks;
    return it->second.bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block)
{
    auto it = blocks().find(block);
    trace("GlobalUnlock " + str(block));
    if (it == blocks().end() || it->second.locks == 0) return 0;
    // Nonzero while locks remain: after two GlobalLock calls the first unlock returns 1 and the
    // second 0. An unknown or unlocked block also gives 0, with its count left at 0.
    return --it->second.locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    trace("GlobalFree " + str(block));
    return blocks().erase(block) ? 0 : block;
}

HFILE OpenFile(const char* name, OFSTRUCT& info, UINT style)
{
    info = OFSTRUCT{};
    auto full = dos::fullName(name);
    if (full.ok()) copyOut(full.value, info.szPathName, sizeof info.szPathName);
    info.fFixedDisk = full.ok() && full.value[0] != 'A' && full.value[0] != 'B';
    HFILE result = HFILE_ERROR;
    // A name that cannot be resolved stops a deletion, but creating and opening replace this error
    // with that of their own call. What is left at the end goes into nErrCode, 0 on success.
    dos::Error error = full.error;
    const char* what = "READ";
    if (style & OF_DELETE) {
        what = "DELETE";
        if (!error) error = dos::remove(name);
        if (!error) result = 1;
    } else if (style & OF_CREATE) {
        what = "CREATE";
        auto r = dos::create(name);
        error = r.error;
        if (r.ok()) result = r.value;
    } else {
        // Keeps the two access bits and bits 4 to 6, where a DOS open takes its sharing mode.
        // OF_DELETE and OF_CREATE lie above this byte and were dealt with before.
        std::uint8_t accessByte = static_cast<std::uint8_t>(style & 0x73);
        what = (style & 3) == OF_WRITE ? "WRITE" : (style & 3) == OF_READWRITE ? "READWRITE" : "READ";
        auto r = dos::open(name, accessByte);
        error = r.error;
        if (r.ok()) result = r.value;
    }
    info.nErrCode = error;
    trace(std::string("OpenFile ") + name + " " + what + " -> " + str(result) + (error ? " error " + str(error) : ""));
    return result;
}

std::int32_t _llseek(HFILE file, std::int32_t offset, int origin)
{
    // 1 is the current position and 2 the end; any other origin counts from the start.
    auto from = origin == 1 ? dos::SeekFrom::current : origin == 2 ? dos::SeekFrom::end : dos::SeekFrom::start;
    auto r = dos::seek(static_cast<dos::Handle>(file), offset, from);
    std::int32_t result = r.ok() ? static_cast<std::int32_t>(r.value) : -1;
    trace("_llseek " + str(file) + " " + str(offset) + " " + str(origin) + " -> " + str(result));
    return result;
}

UINT _lread(HFILE file, void* buffer, UINT count)
{
    auto r = dos::read(static_cast<dos::Handle>(file), std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), count));
    UINT result = r.ok() ? static_cast<UINT>(r.value) : LFILE_ERROR;
    trace("_lread " + str(file) + " " + str(count) + " -> " + str(result));
    return result;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count)
{
    auto r = dos::write(static_cast<dos::Handle>(file),
                        std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(buffer), count));
    UINT result = r.ok() ? static_cast<UINT>(r.value) : LFILE_ERROR;
    trace("_lwrite " + str(file) + " " + str(count) + " -> " + str(result));
    return result;
}

HFILE _lclose(HFILE file)
{
    HFILE result = dos::close(static_cast<dos::Handle>(file)) == 0 ? 0 : HFILE_ERROR;
    trace("_lclose " + str(file) + " -> " + str(result));
    return result;
}

int lstrlen(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

UINT WinExec(const char* commandLine, int show)
{
    std::vector<std::string> w = words(commandLine ? commandLine : "");
    UINT result = 2;
    if (!w.empty()) {
        auto host = dos::hostPath(w[0]);
        struct stat st;
        // Failures are sorted out before anything is started: a missing folder gives 3, another
        // bad name or a missing file 2, and something that is not a regular file, such as a
        // folder, 11. An empty command line keeps the 2 set above.
        if (!host.ok()) result = host.error == dos::err::pathNotFound ? 3 : 2;
        else if (stat(host.value.c_str(), &st) != 0) result = 2;
        else if (!S_ISREG(st.st_mode)) result = 11;
        else {
            // DOS files carry no execute permission: a program copied by DOS calls gets the
            // owner's execute bit when it is started.
            if ((st.st_mode & S_IXUSR) == 0) chmod(host.value.c_str(), (st.st_mode & 07777) | S_IXUSR);
            result = spawn(host.value, std::vector<std::string>(w.begin() + 1, w.end()), show);
        }
    }
    trace(std::string("WinExec ") + (commandLine ? commandLine : "") + " show " + str(show) + " -> " + str(result));
    return result;
}

HWND CreateWindow(const char* className, const char* title, int show)
{
    // windowFolder creates just the default folder; this makes the one KARSEL_WINDOWS names. An
    // existing folder is left as it is.
    mkdir(windowFolder().c_str(), 0700);
    static std::uint32_t sequence = 0;
    // The process number in the upper bits keeps windows of different processes apart without a
    // shared counter. Process 1234 gets 1234 * 256 + 1 = 315905 for its first window, kept in
    // "315905.win".
    HWND window = (static_cast<HWND>(getpid()) << 8) | (++sequence & 0xFF);
    WindowState s;
    s.exists = true;
    s.className = className ? className : "";
    s.title = title ? title : "";
    s.pid = getpid();
    applyShow(s, show);
    if (!writeWindow(window, s)) window = 0;
    trace("CreateWindow " + s.className + " " + str(show) + " -> " + str(window));
    return window;
}

BOOL DestroyWindow(HWND window)
{
    std::string file = windowFile(window);
    BOOL ok = window != 0 && !file.empty() && ::unlink(file.c_str()) == 0;
    trace("DestroyWindow " + str(window) + " -> " + str(ok));
    return ok;
}

HWND FindWindow(const char* className, const char* title)
{
    HWND found = 0;
    std::string folder = windowFolder();
    if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        std::vector<HWND> candidates;
        while (dirent* e = readdir(dir)) {
            std::string_view n(e->d_name);
            // At least one character must stand before ".win". The conversion below stops at the
            // dot, and a name that is no number becomes 0, which readWindow reports as no window.
            if (n.size() < 5 || !n.ends_with(".win")) continue;
            candidates.push_back(static_cast<HWND>(std::strtoul(std::string(n).c_str(), nullptr, 10)));
        }
        closedir(dir);
        // readdir gives no fixed order; sorting makes the lowest handle win when several windows
        // match.
        std::sort(candidates.begin(), candidates.end());
        for (HWND w : candidates) {
            WindowState s = readWindow(w);
            // The class is compared without regard to case, the title exactly, and a null title
            // matches any. A null class name matches nothing, since a window that exists has a
            // class.
            if (!s.exists || !sameClass(s.className, className ? className : "")) continue;
            if (title && s.title != title) continue;
            if (!processAlive(s.pid)) continue;  // left behind by a program that is gone
            found = w;
            break;
        }
    }
    trace(std::string("FindWindow ") + (className ? className : "") + " -> " + str(found));
    return found;
}

HWND GetLastActivePopup(HWND window)
{
    trace("GetLastActivePopup " + str(window) + " -> " + str(window));
    return window;
}

BOOL BringWindowToTop(HWND window)
{
    WindowState s = readWindow(window);
    BOOL ok = 0;
    if (s.exists) {
        // A running count of raises kept in the window file, so another process can see that the
        // window was brought up.
        ++s.raised;
        ok = writeWindow(window, s);
    }
    trace("BringWindowToTop " + str(window) + " -> " + str(ok));
    return ok;
}

BOOL IsIconic(HWND window)
{
    BOOL iconic = readWindow(window).iconic;
    trace("IsIconic " + str(window) + " -> " + str(iconic));
    return iconic;
}

BOOL ShowWindow(HWND window, int command)
{
    WindowState s = readWindow(window);
    // Taken before applyShow changes it, because the caller is told the earlier state. A window
    // that does not exist gives 0, and a failed write does not show in the result.
    BOOL wasVisible = s.visible;
    if (s.exists) {
        applyShow(s, command);
        (void)writeWindow(window, s);
    }
    trace("ShowWindow " + str(window) + " " + str(command) + " -> " + str(wasVisible));
    return wasVisible;
}

WindowState windowState(HWND window) { return readWindow(window); }

namespace {
HCURSOR& shownCursor()
{
    static HCURSOR c = IDC_ARROW;
    return c;
}
std::string cursorName(HCURSOR c)
{
    return c == IDC_WAIT ? "IDC_WAIT" : c == IDC_ARROW ? "IDC_ARROW" : str(c);
}
} // namespace

HCURSOR LoadCursor(HINSTANCE, std::uint16_t id)
{
    trace("LoadCursor " + cursorName(id));
    // The handle is the id itself, so the value SetCursor returns can be handed back to it to
    // restore the earlier cursor.
    return id;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR before = shownCursor();
    shownCursor() = cursor;
    trace("SetCursor " + cursorName(cursor));
    return before;
}

HWND GetFocus()
{
    trace("GetFocus -> 0");
    return 0;
}

int MessageBox(HWND owner, const char* text, const char* title, UINT style)
{
    std::string t = title ? title : "";
    std::string m = text ? text : "";
    console::writeError(t + ": " + m + "\n");
    trace("MessageBox " + str(owner) + " " + str(style) + " " + t + ": " + m);
    return IDOK;
}

// format must not be null, and the arguments must match it: %ld reads a long and %d an int, which
// differ in size on 64-bit Linux. An 'l' before s or c has no effect.
int wsprintf(std::span<char> buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out;
    // The limit is tested between items, so one long %s can still pass 1024; the resize after the
    // loop cuts that off.
    for (const char* p = format; *p && out.size() < 1024; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        if (*p == '-') {
            left = true;
            ++p;
        }
        if (*p == '0') {
            pad = '0';
            ++p;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        bool isLong = *p == 'l';
        if (isLong) ++p;
        char text[32];
        switch (*p) {
        case 's': {
            const char* s = va_arg(args, const char*);
            appendPadded(out, s ? s : "", width, left, ' ');
            break;
        }
        case 'c': text[0] = static_cast<char>(va_arg(args, int)), text[1] = 0, appendPadded(out, text, width, left, ' '); break;
        case 'd':
            std::snprintf(text, sizeof text, "%ld", isLong ? va_arg(args, long) : static_cast<long>(va_arg(args, int)));
            appendPadded(out, text, width, left, pad);
            break;
        case 'u':
        case 'x':
        case 'X': {
            unsigned long v = isLong ? va_arg(args, unsigned long) : static_cast<unsigned long>(va_arg(args, unsigned));
            std::snprintf(text, sizeof text, *p == 'u' ? "%lu" : *p == 'x' ? "%lx" : "%lX", v);
            appendPadded(out, text, width, left, pad);
            break;
        }
        case '%': out += '%'; break;
        // Steps back so that the loop's own ++p lands on the closing NUL and ends the loop,
        // instead of running past it.
        case 0: --p; break;  // a lone '%' at the end
        // An unknown letter is copied and takes no argument: "%q" gives "q".
        default: out += *p; break;
        }
    }
    va_end(args);
    if (out.size() > 1024) out.resize(1024);
    copyOut(out, buffer.data(), buffer.size());
    // Counts what was stored, not what the full text needed: ten characters into a buffer of 8
    // return 7.
    return buffer.empty() ? 0 : static_cast<int>(std::min(out.size(), buffer.size() - 1));
}

} // namespace karsel::win16
