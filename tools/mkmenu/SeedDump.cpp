// The listing of a menu file's structures, one line per record.
#include "tools/mkmenu/SeedDump.h"

#include <cstdio>

#include "menutool/SAMUIFile.h"

namespace karsel::mkmenu {
namespace {

using namespace karsel::menutool;

// Lists a menu file as text: header, size of the defaults, sentences, then each tree entry with
// its menus and picks. dumpSeed reads the parts, builds one SeedMenu from them and calls dumpMenus
// for each entry, while fieldList prints a record by walking its field table. The SeedMenu holds
// the selected entry, so selectEntry has to come before dumpMenus. If the parts cannot be read,
// there is no listing.
std::string hex(std::uint32_t v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// "name=value" for every field of a record; opaque byte fields as hex bytes.
template <class S, std::size_t N> std::string fieldList(const std::array<Field<S>, N>& table, const S& record)
{
    std::string out;
    // Opaque fields are printed from the encoded record, cut out by offset and width, so the
    // record is encoded first.
    Bytes bytes(S::kSize, 0);
    encodeFields(table, record, bytes);
    for (const Field<S>& f : table) {
        if (!out.empty())
            out += ", ";
        out += f.name;
        out += '=';
        if (f.opaque) {
            // substr drops the 0x of each byte, so 1F and 00 join as 1F00.
            for (std::size_t i = 0; i < f.width; ++i)
                out += hex(bytes[f.offset + i], 2).substr(2);
        } else {
            out += std::to_string(f.value(record));
        }
    }
    return out;
}

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        const Byte b = static_cast<Byte>(c);
        // Three decimal digits, the form that tokenize reads back: a tab gives \009 and a
        // backslash \092.
        if (b < 32 || b == '"' || b == '\\' || b >= 127)
            out += "\\" + std::to_string(b / 100) + std::to_string(b / 10 % 10) + std::to_string(b % 10);
        else
            out += c;
    }
    return out + "\"";
}

void dumpMenus(SeedMenu& seed, std::size_t entry, std::string& out)
{
    const TreeEntry& tree = seed.header().trees[entry];
    // Menus are listed by their number within the entry but loaded by an index that counts the
    // base menus first: with 3 of those, menu 1 of a tree loads as 4.
    const std::uint16_t first = entry == 0 ? 0 : seed.baseMenuCount();
    for (std::uint16_t m = 0; m < tree.menuCount; ++m) {
        const LoadedMenu menu = seed.loadMenu(static_cast<std::uint16_t>(first + m));
        out += "  menu " + std::to_string(m) + ": " + fieldList(kMenuRecFields, menu.rec) + "\n";
        for (std::size_t p = 0; p < menu.pickCount; ++p) {
            const PickRec& pick = menu.picks[p];
            out += "    pick " + std::to_string(p + 1) + ": " + fieldList(kPickRecFields, pick) + "\n";
            out += "      name " + quoted(seed.getString(StringGroup::Names, pick.nameId)) +
                   ", description " + quoted(seed.getString(StringGroup::Descriptions, pick.descriptionId)) +
                   "\n";
        }
    }
}

} // namespace

std::optional<std::string> dumpSeed(std::span<const Byte> file)
{
    MemorySource source(file);
    const std::optional<SeedParts> parts = readSeedParts(source);
    if (!parts)
        return std::nullopt;
    SeedMenu seed(source, parts->header, GlblDefault(parts->defaults));
    const MenuFileHeader& h = seed.header();
    std::string out = "header: " + fieldList(kHeaderFields, h) + "\n";
    out += "global defaults: " + std::to_string(parts->defaults.size()) + " bytes\n";
    // Sentence keys start at 1, and the list ends at the first one that cannot be read.
    for (std::uint16_t k = 1; k <= seed.sentenceCount(); ++k) {
        const std::optional<SentenceEntry> e = seed.sentenceEntry(k);
        if (!e)
            break;
        out += "sentence " + std::to_string(k) + ": " + fieldList(kSentenceFields, *e) + ", key " +
               hex(e->key, 4) + ", name " + quoted(seed.sentenceName(e->nameId)) + "\n";
    }
    // The count comes from the file, so it is capped to keep k below kTreeEntries. Entry 0 is the
    // base and comes on top: a count of 2 lists entries 0, 1 and 2.
    const std::size_t entries = std::min<std::size_t>(h.treeCount, kTreeEntries - 1);
    for (std::size_t k = 0; k <= entries; ++k) {
        out += "entry " + std::to_string(k) + ": " + fieldList(kTreeEntryFields, h.trees[k]) + "\n";
        seed.selectEntry(k); // strings come from the entry being listed
        dumpMenus(seed, k, out);
    }
    return out;
}

} // namespace karsel::mkmenu
