// A generator host over an in-memory file table, for tests of the job runner.
#pragma once

#include "fontinst/outline/SubsetGen.h"

#include <map>
#include <string>

namespace karsel::outline {

// Serves the generator from a map of paths to bytes, and records the console text and each
// fontMade call for the tests. Output bytes gather in a buffer and enter the map only at
// commitOutput, so closing without a commit leaves an old entry as it was. A non-empty output path
// marks a staged output.
struct MemoryGeneratorHost : GeneratorHost {
    std::map<std::string, Bytes> files;
    std::string out;
    std::vector<std::pair<std::string, std::string>> made; // output path, font path
    bool acceptFonts = true;
    BufferFontFile fontFile, outputFile;
    std::string outputPath;

    std::optional<Bytes> readFile(std::string_view path) override
    {
        auto it = files.find(std::string(path));
        if (it == files.end())
            return std::nullopt;
        return it->second;
    }
    FontFile* openFont(std::string_view path) override
    {
        auto data = readFile(path);
        if (!data)
            return nullptr;
        // There is one font buffer, so opening another font replaces the one before.
        fontFile = BufferFontFile(*data);
        return &fontFile;
    }
    void closeFont() override {}
    bool exists(std::string_view path) override { return files.count(std::string(path)) != 0; }
    // Staged like the DOS host's: the file takes the new bytes only at commitOutput.
    FontFile* createOutput(std::string_view path) override
    {
        outputPath = path;
        outputFile = BufferFontFile();
        return &outputFile;
    }
    bool commitOutput() override
    {
        // With nothing staged there is nothing to place, which counts as success.
        if (outputPath.empty())
            return true;
        files[outputPath] = outputFile.data();
        outputPath.clear();
        return true;
    }
    void closeOutput() override { outputPath.clear(); }
    void console(std::string_view text) override { out += text; }
    std::string dateText() override { return "21 Dec 26"; }
    std::uint32_t creationTime() override { return 123456; }
    bool fontMade(std::string_view outputPath, std::string_view fontPath) override
    {
        // The parameter hides the member of the same name. A refusal does not drop the staged
        // output, so a later commitOutput still places it.
        made.emplace_back(outputPath, fontPath);
        return acceptFonts;
    }
};

} // namespace karsel::outline
