// Running the built programs in a scratch folder: commands go through the shell with their
// input, output and error in files of the folder.
#pragma once

#include "platform/TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace karsel::outline::e2e {

// A built program: from KARSEL_BUILD_DIR, else beside this test program (build/tests/..).
inline std::string bin(const std::string& name)
{
    if (const char* dir = std::getenv("KARSEL_BUILD_DIR"); dir != nullptr && *dir != 0)
        return std::string(dir) + "/bin/" + name;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "bin" / name).string();
}

// A scratch folder (mapped as C: in this process too) in which the programs run.
class Scratch : public karsel::testing::TestFolder {
  public:
    // Runs a command line in folder `cwd` (relative to the scratch root) with `env` settings in
    // front and the text `input` on standard input; returns the exit status. Standard output
    // and error land in out and err.
    int run(const std::string& cwd, const std::string& command, const std::string& input = "",
            const std::string& env = "")
    {
        put(".in", input);
        std::string line = "cd '" + path(cwd) + "' && env KARSEL_DRIVE_C='" + root() + "' " + env + " " +
                           command + " < '" + path(".in") + "' > '" + path(".out") + "' 2> '" + path(".err") +
                           "'";
        int rc = std::system(line.c_str());
        out = get(".out");
        err = get(".err");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::string out, err;
};

} // namespace karsel::outline::e2e
