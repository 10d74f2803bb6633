// The tools' shared command-line edge, over the platform's whole host files.
#include "tools/shared/ToolMain.h"

#include "platform/HostFiles.h"

#include <iostream>

namespace karsel::tool {

std::optional<int> checkUsage(int argc, char** argv, int words, std::string_view usage)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    if (argc != words) {
        std::cerr << usage;
        return 2;
    }
    return std::nullopt;
}

std::optional<Bytes> readInput(std::string_view path, bool dashIsInput)
{
    return dashIsInput && path == "-" ? host::readStandardInput() : host::readFile(path);
}

} // namespace karsel::tool
