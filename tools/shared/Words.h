// Splitting a line of a fixture description into its words (runs of characters between
// blanks and tabs), as every description language of the tools reads them.
#pragma once

#include <string_view>
#include <vector>

namespace karsel::tools {

// The words of line, as views into it.
[[nodiscard]] inline std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace karsel::tools
