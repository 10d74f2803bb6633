// The tools' shared command-line edge, over the platform's program identity, console and
// whole host files.
#include "tools/shared/ToolMain.h"

#include "platform/Console.h"
#include "platform/HostFiles.h"
#include "platform/Program.h"

namespace karsel::tool {
namespace {

struct Tool {
    std::string name;
    std::vector<Option> options;
    int (*body)(int argc, char** argv) = nullptr;
};

Tool& current()
{
    static Tool t;
    return t;
}

std::string& toolName() { return current().name; }

// Where an option word stands; nothing for a word that is no option of the tool.
const Option* findOption(std::string_view word)
{
    for (const Option& o : current().options)
        if (o.name == word) return &o;
    return nullptr;
}

// The body, after every option word was found to be one the tool takes.
int checkedBody(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.size() < 2 || word[0] != '-') continue;
        const Option* option = findOption(word);
        if (option == nullptr) return usageError();
        if (option->takesValue) ++i;
    }
    return current().body(argc, argv);
}

} // namespace

int run(int argc, char** argv, std::string_view name, std::string_view usage, int (*body)(int argc, char** argv),
        std::initializer_list<Option> options)
{
    current() = Tool{std::string(name), std::vector<Option>(options), body};
    return program::run(argc, argv, {name, usage}, program::Requests::anyWord, checkedBody);
}

int usageError() { return program::usageError(); }

int fail(std::string_view message)
{
    console::writeError(toolName() + ": " + printable(message) + "\n");
    return 1;
}

std::string printable(std::string_view text, bool keepLineEnds)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((b >= 0x20 && b < 0x7F) || (keepLineEnds && lineEnd)) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::optional<Bytes> readInput(std::string_view path, bool dashIsInput)
{
    return dashIsInput && path == "-" ? host::readStandardInput() : host::readFile(path);
}

} // namespace karsel::tool
