// The checks that tell a font catalogue from a file of another kind.
#include "tools/fnxdump/CatalogueCheck.h"

#include "fontinst/shared/FontCatalogue.h"

#include <string_view>

namespace karsel::fnxdump {
namespace {

constexpr std::size_t kNameField = 17;  // the stored name's bytes in a record

// A file stem byte that no installer or host writes: a control byte other than the NUL
// padding, DEL, or a character that cannot stand in a DOS file name.
bool foreignStemByte(Byte b)
{
    return (b != 0 && b < 0x20) || b == 0x7F ||
           std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(b)) != std::string_view::npos;
}

std::optional<std::string> recordFault(const fontinst::CatalogueRecord& r)
{
    if (r.nameLength > kNameField) return "has a name length of " + std::to_string(r.nameLength) + " (at most 17)";
    for (const char c : r.name)
        if (c != 0 && static_cast<unsigned char>(c) < 0x20) return "has a control byte in its name";
    for (const Byte b : r.fileName)
        if (foreignStemByte(b)) return "has a file name byte that no file name holds";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> refusal(std::span<const Byte> file)
{
    using namespace fontinst;
    if (file.size() < kCatalogueRecordsAt)
        return "shorter than the " + std::to_string(kCatalogueRecordsAt) + "-byte header and count";
    if (file.size() > kCatalogueMaxSize)
        return std::to_string(file.size()) + " bytes are more than a catalogue can hold";
    const CatalogueView view = readCatalogue(file);
    for (std::size_t i = 0; i < view.records.size(); ++i)
        if (const std::optional<std::string> fault = recordFault(view.records[i]))
            return "record " + std::to_string(i + 1) + " " + *fault;
    return std::nullopt;
}

}  // namespace karsel::fnxdump
