// Fuzz target: a seed menu file image through the new menu builder. The image's header and
// global defaults are found through its container directory, a fixed MenuSpec tree (with
// sentences, a submenu given twice and the Basics default) is read against it, and the new
// file is built in memory; its new tree must lie inside what was written.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "common/RscFormat.h"
#include "menutool/MenuSpecReader.h"
#include "menutool/SAMenuClone.h"
#include "menutool/SAMenuUI.h"

using namespace karsel;
using namespace karsel::menutool;

namespace {

constexpr std::string_view kSpec =
    "(\r\n"
    " \"~Open\" {/ File;Open} ?=1 \"Open a file\"\r\n"
    " \"Edit\" DISPLAY-ONLY ( \"x\" ) ( \"AB\" {/ Edit;AB} STAY DISPLAY-ONLY \"y\" {/ Edit;BA} GOUP \"z\" )\r\n"
    " \"Sa~~vve\" {/ File;Save} ?=12345 STATUS-ONLY\r\n"
    " \"\" \"\"\r\n"
    ")\r\n";

std::span<const Byte> resource(std::span<const Byte> file, std::uint16_t id, std::uint16_t type)
{
    const auto header = common::DecodeRscHeader(file);
    if (!header || header->directoryOffset > file.size()) return {};
    const auto directory =
        common::DecodeRscDirectory(file.subspan(header->directoryOffset), header->entryCount);
    if (!directory) return {};
    const auto index = common::FindRscEntry(*directory, id, type);
    if (!index || !common::RscEntryInside((*directory)[*index], file.size())) return {};
    return file.subspan((*directory)[*index].offset, (*directory)[*index].length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const Byte> file(data, size);
    const auto header = decodeHeader(resource(file, kHeaderId, kMenuRecordType));
    const std::span<const Byte> value = resource(file, kGlobalDefaultsId, kValueType);
    if (!header || value.size() < 2) return 0;
    MemorySource source(file);
    SeedMenu seed(source, *header, GlblDefault(value.subspan(2)));
    seed.selectTree();
    MenuSpecReader reader(std::span<const Byte>(reinterpret_cast<const Byte*>(kSpec.data()), kSpec.size()),
                          [&seed](std::string_view g, std::string_view c) {
                              const std::uint16_t key = nameToKey(seed, g, c);
                              return key == kNone ? std::uint16_t{0} : key;  // unknown names: no sentence
                          },
                          nameToKey(seed, "Basics", ""));
    if (reader.readTree() != MenuSpecReader::Outcome::Parsed) std::abort();
    MemoryTarget target;
    SAMenuClone clone(seed, target);
    if (!clone.build(reader.menus(), reader.pool(), static_cast<std::uint16_t>(reader.menuCount()))) return 0;
    const TreeEntry& fresh = clone.newHeader().trees[1];
    if (fresh.menuCount != reader.menuCount()) std::abort();
    if (std::uint64_t{fresh.pickAreaOffset} + fresh.pickAreaSize != target.bytes().size()) std::abort();
    return 0;
}
