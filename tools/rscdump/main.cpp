// rscdump: shows a resource file's header and directory, or writes one resource's bytes.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/RscFormat.h"
#include "tools/rscdump/RscDump.h"
#include "tools/shared/ToolMain.h"

namespace {

// Lists a resource file's directory or copies one resource's bytes to standard output. The
// arguments are checked before the file is read, and both modes pass through refusal() first, so
// the later steps can rely on a file that parses. Failures return early through the shared tool
// helpers.
constexpr std::string_view kUsage =
    "usage: rscdump [--any-kind] FILE [ID TYPE]\n"
    "Lists a resource file (.MU, .MP): its header (directory offset, entry count, kind) and\n"
    "every directory entry (index, id, type, offset, length; the value length for type 10;\n"
    "entries whose bytes lie outside the file are marked). With ID and TYPE it writes the\n"
    "bytes of the first such resource to standard output instead. A file that is not a\n"
    "resource file is refused with exit status 1. --any-kind accepts any file kind.\n";

bool number(std::string_view text, std::uint16_t& value)
{
    // Five digits keep v at 99999 or less, so the sum can't overflow before the range check: 65535
    // passes, 65536 fails. Leading zeros count towards the limit, and value is left unchanged on
    // failure.
    if (text.empty() || text.size() > 5) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFF) return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

int dump(int argc, char** argv)
{
    using namespace karsel;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool anyKind = false;
    // The option is recognised here only in front of FILE.
    if (!args.empty() && args[0] == "--any-kind") {
        anyKind = true;
        args.erase(args.begin());
    }
    std::uint16_t id = 0, type = 0;
    // An ID without a TYPE leaves two arguments and is a usage error.
    if ((args.size() != 1 && args.size() != 3) ||
        (args.size() == 3 && (!number(args[1], id) || !number(args[2], type))))
        return tool::usageError();
    const std::string path(args[0]);
    const std::optional<Bytes> read = tool::readInput(path);
    if (!read) return tool::fail("cannot read " + path);
    const Bytes& file = *read;
    if (const std::optional<std::string> why = rscdump::refusal(file, anyKind))
        return tool::fail(path + " is not a resource file: " + *why);
    if (args.size() == 1) {
        std::cout << rscdump::listing(file, anyKind);
        return 0;
    }
    // This repeats the parse that refusal() accepted, with the same choice of kind, which is why
    // the header and image are dereferenced unchecked. Keep the two choices in step.
    const std::optional<common::RscImage> image =
        common::ParseRscFile(file, anyKind ? common::DecodeRscHeader(file)->kind : common::kAnyMenuKind);
    const std::optional<std::size_t> index = common::FindRscEntry(image->entries, id, type);
    if (!index)
        return tool::fail(path + " has no resource with id " + std::to_string(id) + " and type " +
                          std::to_string(type));
    const common::RscEntry& e = image->entries[*index];
    const std::span<const Byte> bytes = common::RscEntryBytes(file, e);
    std::cout.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The note goes to standard error to stay out of the resource bytes, and a partial copy still
    // returns 0.
    if (!common::RscEntryInside(e, file.size()))
        std::cerr << "rscdump: the resource lies partly outside the file; only " << bytes.size()
                  << " of its " << e.length << " bytes were written\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "rscdump", kUsage, dump, {{"--any-kind"}}); }
