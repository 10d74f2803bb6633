// Running the built programs in a scratch folder: commands go through the shell with their
// input, output and error in files of the folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace karsel::outline::e2e {

// A built program: from KARSEL_BUILD_DIR, else beside this test program (build/tests/..).
inline std::string bin(const std::string& name)
{
    if (const char* dir = std::getenv("KARSEL_BUILD_DIR"); dir != nullptr && *dir != 0) return std::string(dir) + "/bin/" + name;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "bin" / name).string();
}

class Scratch {
public:
    Scratch()
    {
        char tmpl[] = "/tmp/kolXXXXXX";
        root_ = mkdtemp(tmpl);
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    void put(const std::string& rel, const std::string& content) const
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

    // Runs a command line in folder `cwd` (relative to the scratch root) with `env` settings in
    // front and the text `input` on standard input; returns the exit status. Standard output
    // and error land in out and err.
    int run(const std::string& cwd, const std::string& command, const std::string& input = "", const std::string& env = "")
    {
        put(".in", input);
        std::string line = "cd '" + path(cwd) + "' && env KARSEL_DRIVE_C='" + root_ + "' " + env + " " + command + " < '" +
                           path(".in") + "' > '" + path(".out") + "' 2> '" + path(".err") + "'";
        int rc = std::system(line.c_str());
        out = get(".out");
        err = get(".err");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::string out, err;

private:
    std::string root_;
};

}  // namespace karsel::outline::e2e
