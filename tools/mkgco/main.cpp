// mkgco: builds a compressed outline font from a readable description.
#include "fontinst/outline/DosFileIo.h"
#include "platform/HostFiles.h"
#include "platform/Console.h"
#include "tools/mkgco/GcoText.h"

#include <optional>
#include <string>

using namespace karsel;
using namespace karsel::outline;

int main(int argc, char** argv)
{
    // --program writes only the plain outline data after a two-byte start position (0), the
    // input form of the character program fuzz target.
    bool programOnly = argc > 1 && std::string(argv[1]) == "--program";
    if (programOnly)
        --argc, ++argv;
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h" || argc != 3) {
        std::string usage = "usage: mkgco [--program] DESCRIPTION OUTPUT\n"
                            "Builds a compressed outline font (GCO) from a text description.\n\n" +
                            std::string(gcoTextSyntax());
        if (argc == 2 && (first == "--help" || first == "-h")) {
            console::write(usage);
            return 0;
        }
        console::writeError(usage);
        return 2;
    }
    auto text = fontinst::readWholeFile(argv[1]);
    if (text.error != dos::err::none) {
        console::writeError("mkgco: cannot read " + std::string(argv[1]) + " (DOS error " +
                            std::to_string(text.error) + ")\n");
        return 1;
    }
    auto parsed =
        parseGcoText(std::string_view(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size()));
    if (!parsed.font) {
        console::writeError("mkgco: " + std::string(argv[1]) + ": " + parsed.error + "\n");
        return 1;
    }
    std::optional<Bytes> bytes;
    if (programOnly) {
        bytes = Bytes{0, 0};
        bytes->insert(bytes->end(), parsed.font->outline.begin(), parsed.font->outline.end());
    } else {
        bytes = fontBytes(*parsed.font);
    }
    if (!bytes) {
        console::writeError("mkgco: the format identifier must begin with C2. or be C1.0\n");
        return 1;
    }
    if (!host::writeFile(argv[2], *bytes)) {
        console::writeError("mkgco: cannot write " + std::string(argv[2]) + "\n");
        return 1;
    }
    return 0;
}
