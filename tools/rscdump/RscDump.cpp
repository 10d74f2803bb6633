// The resource file listing, built from the container coding alone.
#include "tools/rscdump/RscDump.h"

#include <cstdio>

#include "common/RscFormat.h"

namespace karsel::rscdump {

using namespace karsel::common;

namespace {
// Checks a resource file and renders its directory as text. refusal() is meant to run first and
// gives the reason a file can't be listed; listing() then parses the same bytes again. Both take
// the kind to expect from one helper, so they agree on a file only when called with the same
// anyKind.
std::uint16_t expectedKind(std::span<const Byte> file, bool anyKind)
{
    // With --any-kind the stored kind is expected, so that the kind check always passes.
    const std::optional<RscHeader> h = DecodeRscHeader(file);
    // A file too short for a header has no stored kind, so the menu kind stands in for it.
    return anyKind && h ? h->kind : kAnyMenuKind;
}

std::string hex16(std::uint16_t v)
{
    // "0x", four digits and the terminator take 7 of the 8 bytes; 10 prints as 0x000A.
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}
}  // namespace

std::optional<std::string> refusal(std::span<const Byte> file, bool anyKind)
{
    const std::optional<RscHeader> h = DecodeRscHeader(file);
    if (!h) return "shorter than the 8-byte resource file header";
    if (!RscKindAccepted(h->kind, expectedKind(file, anyKind)))
        return "file kind " + hex16(h->kind) + " is not a menu resource kind (--any-kind lists it anyway)";
    // The header and kind have passed by now, so a failed parse is put down to the directory.
    if (!ParseRscFile(file, expectedKind(file, anyKind)))
        return "the directory of " + std::to_string(h->entryCount) + " entries at offset " +
               std::to_string(h->directoryOffset) + " does not fit in the file";
    return std::nullopt;
}

std::string listing(std::span<const Byte> file, bool anyKind)
{
    const std::optional<RscImage> image = ParseRscFile(file, expectedKind(file, anyKind));
    if (!image) return {};
    std::string out = "directory offset " + std::to_string(image->header.directoryOffset) + ", entry count " +
                      std::to_string(image->header.entryCount) + ", kind " + hex16(image->header.kind) + "\n";
    for (std::size_t i = 0; i < image->entries.size(); ++i) {
        const RscEntry& e = image->entries[i];
        out += "entry " + std::to_string(i) + ": id " + std::to_string(e.id) + " type " + std::to_string(e.type) +
               " offset " + std::to_string(e.offset) + " length " + std::to_string(e.length);
        const std::span<const Byte> bytes = RscEntryBytes(file, e);
        // The length is read from the first two bytes, so an entry with fewer bytes available in
        // the file is listed without it.
        if (e.type == kValueType && bytes.size() >= 2) out += " value length " + std::to_string(loadLE16(bytes.data()));
        if (!RscEntryInside(e, file.size())) out += " OUTSIDE THE FILE";
        out += "\n";
    }
    return out;
}

}  // namespace karsel::rscdump
