// The stand-in setup engine: checks the guard keyword, shows its window (class INSTXAPP),
// logs its command line, copies the files that its SETUP.INF lists, and ends; --wait keeps it
// (and its window) until its standard input ends.
//
// instx QXSET SOURCE-DIR [SCRIPT [ENGINE]] [--wait]
// The script is SCRIPT or SOURCE-DIR\SETUP.INF. Its lines are "source -> target" (DOS names;
// a source without drive or leading '\' is taken from SOURCE-DIR); empty lines and lines that
// start with ';' are skipped. The log is INSTX.LOG in the Windows directory.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dos.h"
#include "platform/Program.h"
#include "platform/Staged.h"
#include "platform/Win16.h"

namespace {

using namespace karsel;

constexpr std::string_view kUsage =
    "usage: instx QXSET SOURCE-DIR [SCRIPT [ENGINE]] [--wait]\n"
    "The stand-in setup engine, started by setup: copies the files that SCRIPT (default\n"
    "SOURCE-DIR\\SETUP.INF) lists as \"source -> target\" lines; --wait keeps it until its\n"
    "standard input ends.\n";

std::string logName()
{
    char dir[256] = {};
    (void)win16::GetWindowsDirectory(dir, sizeof dir);
    return std::string(dir) + "\\INSTX.LOG";
}

void logLine(const std::string& line)
{
    std::string name = logName();
    auto h = dos::open(name, dos::access::write);
    if (!h.ok()) h = dos::create(name);
    if (!h.ok()) return;
    (void)dos::seek(h.value, 0, dos::SeekFrom::end);
    std::string text = line + "\r\n";
    (void)dos::write(h.value, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    (void)dos::close(h.value);
}

bool readWhole(const std::string& name, std::string& out)
{
    auto h = dos::open(name, dos::access::read);
    if (!h.ok()) return false;
    std::uint8_t buf[4096];
    for (;;) {
        auto r = dos::read(h.value, buf);
        if (!r.ok() || r.value == 0) break;
        out.append(reinterpret_cast<const char*>(buf), r.value);
    }
    return dos::close(h.value) == 0;
}

// Copies from into a staged new `to`, put in place only when it is whole: after a failure an
// old `to` is as it was. A target that is the source itself is refused (5).
dos::Error copyFile(const std::string& from, const std::string& to)
{
    auto in = dos::open(from, dos::access::read);
    if (!in.ok()) return in.error;
    auto out = dos::sameHostFile(from, to) ? dos::Result<dos::StagedOutput>{{}, dos::err::accessDenied}
                                            : dos::stageOutput(to);
    if (!out.ok()) {
        (void)dos::close(in.value);
        return out.error;
    }
    dos::Error e = 0;
    std::uint8_t buf[4096];
    for (;;) {
        auto r = dos::read(in.value, buf);
        if (!r.ok()) e = r.error;
        if (!r.ok() || r.value == 0) break;
        if ((e = dos::writeFully(out.value.handle(), std::span<const std::uint8_t>(buf, r.value)))) break;
    }
    dos::Error c1 = dos::close(in.value);
    dos::Error c2 = dos::close(out.value.handle());
    if (dos::Error failed = e ? e : c1 ? c1 : c2) return failed;
    return out.value.commit();
}

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Copies each "source -> target" pair of the script; the number of failures.
int runScript(const std::string& script, const std::string& sourceDir)
{
    std::string text;
    if (!readWhole(script, text)) {
        logLine("cannot read " + script);
        return 1;
    }
    int failures = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string line = trim(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '\x1a') continue;
        std::size_t arrow = line.find("->");
        if (arrow == std::string::npos) {
            logLine("bad line: " + line);
            ++failures;
            continue;
        }
        std::string from = trim(line.substr(0, arrow));
        std::string to = trim(line.substr(arrow + 2));
        bool rooted = (from.size() >= 2 && from[1] == ':') || (!from.empty() && (from[0] == '\\' || from[0] == '/'));
        if (!rooted) from = sourceDir + from;
        dos::Error e = copyFile(from, to);
        logLine(e ? "cannot copy " + from + " -> " + to + " (error " + std::to_string(e) + ")"
                  : "copied " + from + " -> " + to);
        if (e) ++failures;
    }
    return failures;
}

void waitForEndOfInput()
{
    while (console::readKey()) {
    }
}

int runEngine(int argc, char** argv)
{
    win16::startProgram(argv[0]);
    std::vector<std::string> args;
    bool wait = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wait") wait = true;
        else args.push_back(a);
    }
    if (args.empty() || args[0] != "QXSET") {
        console::writeError("instx: this program is started by setup\n");
        return 2;
    }
    char self[256] = {};
    (void)win16::GetModuleFileName(0, self, sizeof self);
    int show = win16::startShowState();
    win16::HWND window = win16::CreateWindow("INSTXAPP", "Setup", show);
    std::string commandLine;
    for (const auto& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
    logLine(std::string("started ") + self + " show " + std::to_string(show));
    logLine("command line " + commandLine);
    std::string sourceDir = args.size() > 1 ? args[1] : "";
    if (!sourceDir.empty() && sourceDir.back() != '\\' && sourceDir.back() != ':') sourceDir += '\\';
    std::string script = args.size() > 2 ? args[2] : sourceDir + "SETUP.INF";
    int failures = runScript(script, sourceDir);
    if (wait) waitForEndOfInput();
    win16::DestroyWindow(window);
    logLine(failures ? "finished with " + std::to_string(failures) + " failures" : "finished");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return program::run(argc, argv, {"instx", kUsage}, program::Requests::onlyArgument, runEngine);
}
