// mkgco: builds a compressed outline font from a readable description.
#include "fontinst/outline/DosFileIo.h"
#include "platform/HostFiles.h"
#include "tools/mkgco/GcoText.h"
#include "tools/shared/ToolMain.h"

#include <optional>
#include <string>

using namespace karsel;
using namespace karsel::outline;

namespace {

// Reads a description, parses it to a font and writes either the full font bytes or, with
// --program, two zero bytes and the outline data. main hands it to tool::run together with the
// usage text. The output is written last, so a description that fails to parse leaves an existing
// output file as it was.
int build(int argc, char** argv)
{
    // --program writes only the plain outline data after a two-byte start position (0), the
    // input form of the character program fuzz target.
    bool programOnly = argc > 1 && std::string(argv[1]) == "--program";
    // Dropping the option makes argv[1] the description and argv[2] the output in both forms, so
    // the count check below serves both.
    if (programOnly)
        --argc, ++argv;
    if (argc != 3)
        return tool::usageError();
    auto text = fontinst::readWholeFile(argv[1]);
    if (text.error != dos::err::none)
        return tool::fail("cannot read " + std::string(argv[1]) + " (DOS error " + std::to_string(text.error) + ")");
    auto parsed =
        parseGcoText(std::string_view(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size()));
    if (!parsed.font)
        return tool::fail(std::string(argv[1]) + ": " + parsed.error);
    std::optional<Bytes> bytes;
    if (programOnly) {
        bytes = Bytes{0, 0};
        bytes->insert(bytes->end(), parsed.font->outline.begin(), parsed.font->outline.end());
    } else {
        bytes = fontBytes(*parsed.font);
    }
    // Only fontBytes can leave this empty; the --program branch has set it.
    if (!bytes)
        return tool::fail("the format identifier must begin with C2. or be C1.0");
    if (!host::writeFile(argv[2], *bytes))
        return tool::fail("cannot write " + std::string(argv[2]));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The syntax list comes from the parser's own unit, so the help is not written out a second
    // time here.
    static const std::string usage = "usage: mkgco [--program] DESCRIPTION OUTPUT\n"
                                     "Builds a compressed outline font (GCO) from a text description.\n\n" +
                                     std::string(gcoTextSyntax());
    return tool::run(argc, argv, "mkgco", usage, build, {{"--program"}});
}
