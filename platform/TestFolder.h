// Test helpers: a fresh host folder mapped as drive C: (and optionally others), removed at the
// end, with the DOS layer's settings reloaded around it; a run that ends through exit midway.
#pragma once

#include "platform/Dos.h"
#include "platform/Fault.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace karsel::testing {

class TestFolder {
public:
    TestFolder()
    {
        char tmpl[] = "/tmp/kpXXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* var : {"KARSEL_DOSVER", "KARSEL_NOSHARE", "KARSEL_FLOPPIES", "KARSEL_FLOPPY_DRIVE",
                                "KARSEL_DRIVE_A", "KARSEL_DRIVE_B", "KARSEL_DRIVE_D", "KARSEL_FAULT"})
            unsetenv(var);
        setenv("KARSEL_DRIVE_C", root_.c_str(), 1);
        fault::clear();
        dos::reloadSettings();
    }
    ~TestFolder()
    {
        unsetenv("KARSEL_DRIVE_C");
        fault::clear();
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(root_, ec);
        dos::reloadSettings();
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

    // Writes a host file (folders on the way are made).
    void put(const std::string& rel, const std::string& content = "") const
    {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary) << content;
    }
    std::string get(const std::string& rel) const
    {
        std::ifstream in(path(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(path(rel)); }

    // Sets a setting and reloads the DOS layer.
    static void setting(const char* name, const std::string& value)
    {
        setenv(name, value.c_str(), 1);
        dos::reloadSettings();
    }

private:
    std::string root_;
};

// Runs start() in a child process that then ends through std::exit, as a program stopped from
// anywhere (a Ctrl-C handler, a fatal error) ends: start() makes its object in static storage
// that no destructor runs over and answers whether it got as far as it should. True when the
// child exited with status 0 (start() answered true).
template <class Start> bool exitsInTheMiddle(Start start)
{
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) std::exit(start() ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace karsel::testing
