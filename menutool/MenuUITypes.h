// Menu file structures: the 296-byte menu file header with its tree entries, menu and pick
// records, sentence table entries, the in-memory pick and menu entries, the global menu index
// and the sentence name hash. Pure encode/decode over bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/Bytes.h"
#include "base/FieldTable.h"

namespace karsel::menutool {

// Resource ids and types of the menu file.
inline constexpr std::uint16_t kCharTableType = 8;
inline constexpr std::uint16_t kCharTableId = 1;
inline constexpr std::uint16_t kMenuRecordType = 9;
inline constexpr std::uint16_t kHeaderId = 0;
inline constexpr std::uint16_t kValueType = 10;
inline constexpr std::uint16_t kGlobalDefaultsId = 16001;
inline constexpr std::uint16_t kSeedKind = 0x00DA;     // kind accepted when reading a seed
inline constexpr std::uint16_t kMenuFileKind = 0xDA01; // kind written into menu files
inline constexpr std::uint16_t kWantedTreeId = 700;

inline constexpr std::uint16_t kNone = 0xFFFF; // no submenu, no sentence, no template
inline constexpr std::size_t kMaxPicks = 16;
inline constexpr std::size_t kTreeEntries = 9; // entry 0 (base menus) and trees 1 to 8
inline constexpr std::size_t kMaxTreeMenus = 251;

// Pick flags.
inline constexpr std::uint16_t kFlagStay = 0x0001;
inline constexpr std::uint16_t kFlagGoUp = 0x0002;
inline constexpr std::uint16_t kFlagQuit = 0x0004;
inline constexpr std::uint16_t kFlagSubmenu = 0x0010;
inline constexpr std::uint16_t kFlagTemplateBits = 0x00F0;
inline constexpr std::uint16_t kFlagTemplateSubmenu = 0x0100;
inline constexpr std::uint16_t kFlagStatusOnly = 0x0200;
inline constexpr std::uint16_t kFlagHasDescription = 0x0400;
inline constexpr std::uint16_t kNoTemplateWord = 0x0100;

struct TreeEntry {
    static constexpr std::size_t kSize = 30;
    std::uint16_t treeId = 0;
    std::uint32_t namesOffset = 0;
    std::uint32_t descriptionsOffset = 0;
    std::uint16_t namesSize = 0;
    std::uint16_t descriptionsSize = 0;
    std::uint32_t menuDirOffset = 0;
    std::uint16_t menuCount = 0;
    std::uint32_t pickAreaOffset = 0;
    std::uint16_t pickAreaSize = 0;
    std::array<Byte, 4> reserved{}; // carried over unchanged
    bool operator==(const TreeEntry&) const = default;
};

struct MenuFileHeader {
    static constexpr std::size_t kSize = 296;
    static constexpr std::size_t kTreesOffset = 26;
    std::uint32_t sentenceNamesOffset = 0;
    std::uint16_t sentenceNamesSize = 0;
    std::uint32_t extraStringsOffset = 0;
    std::uint16_t extraStringsSize = 0;
    std::uint16_t sentenceCount = 0;
    std::uint32_t sentenceTableOffset = 0;
    std::array<Byte, 6> reserved{}; // carried over unchanged
    std::uint16_t treeCount = 0;
    std::array<TreeEntry, kTreeEntries> trees{};
    bool operator==(const MenuFileHeader&) const = default;
};

struct MenuRec {
    static constexpr std::size_t kSize = 10;
    std::uint16_t word0 = 1;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 1;
    std::uint16_t pickCount = 0;
    std::uint16_t pickOffset = 0; // relative to the entry's pick area offset
    std::uint8_t width = 0;
    std::uint8_t templateByte = 0;
    bool operator==(const MenuRec&) const = default;
};

struct PickRec {
    static constexpr std::size_t kSize = 28;
    std::uint16_t flags = 0;
    std::uint16_t templateWord = kNoTemplateWord;
    std::uint16_t sentenceKey = kNone;
    std::uint16_t queryValue = 0;
    std::uint16_t submenu = kNone; // global menu index
    std::uint8_t hotKeyPos = 1;
    std::uint8_t hotKeyChar = 0;
    std::uint16_t nameId = 0;
    std::uint16_t descriptionId = 0;
    std::array<Byte, 12> commandData{};
    bool operator==(const PickRec&) const = default;
};

struct SentenceEntry {
    static constexpr std::size_t kSize = 10;
    std::uint16_t key = 0;
    std::uint16_t reserved2 = 0;
    std::uint16_t nameId = 0;
    std::uint16_t templateMenu = kNone; // global menu index
    std::uint16_t reserved8 = 0;
    bool operator==(const SentenceEntry&) const = default;
};

// The field tables: offsets within each record.
inline constexpr std::array<Field<TreeEntry>, 10> kTreeEntryFields = {
    field<&TreeEntry::treeId>("tree id", 0),
    field<&TreeEntry::namesOffset>("names offset", 2),
    field<&TreeEntry::descriptionsOffset>("descriptions offset", 6),
    field<&TreeEntry::namesSize>("names size", 10),
    field<&TreeEntry::descriptionsSize>("descriptions size", 12),
    field<&TreeEntry::menuDirOffset>("menu directory offset", 14),
    field<&TreeEntry::menuCount>("menu count", 18),
    field<&TreeEntry::pickAreaOffset>("pick area offset", 20),
    field<&TreeEntry::pickAreaSize>("pick area size", 24),
    field<&TreeEntry::reserved>("reserved", 26),
};
inline constexpr std::array<Field<MenuFileHeader>, 8> kHeaderFields = {
    field<&MenuFileHeader::sentenceNamesOffset>("sentence names offset", 0),
    field<&MenuFileHeader::sentenceNamesSize>("sentence names size", 4),
    field<&MenuFileHeader::extraStringsOffset>("extra strings offset", 6),
    field<&MenuFileHeader::extraStringsSize>("extra strings size", 10),
    field<&MenuFileHeader::sentenceCount>("sentence count", 12),
    field<&MenuFileHeader::sentenceTableOffset>("sentence table offset", 14),
    field<&MenuFileHeader::reserved>("reserved", 18),
    field<&MenuFileHeader::treeCount>("tree count", 24),
};
inline constexpr std::array<Field<MenuRec>, 7> kMenuRecFields = {
    field<&MenuRec::word0>("word 0", 0),
    field<&MenuRec::byte2>("byte 2", 2),
    field<&MenuRec::byte3>("byte 3", 3),
    field<&MenuRec::pickCount>("pick count", 4),
    field<&MenuRec::pickOffset>("pick offset", 6),
    field<&MenuRec::width>("width", 8),
    field<&MenuRec::templateByte>("template byte", 9),
};
inline constexpr std::array<Field<PickRec>, 10> kPickRecFields = {
    field<&PickRec::flags>("flags", 0),
    field<&PickRec::templateWord>("template word", 2),
    field<&PickRec::sentenceKey>("sentence key", 4),
    field<&PickRec::queryValue>("query value", 6),
    field<&PickRec::submenu>("submenu", 8),
    field<&PickRec::hotKeyPos>("hot-key position", 10),
    field<&PickRec::hotKeyChar>("hot-key character", 11),
    field<&PickRec::nameId>("name id", 12),
    field<&PickRec::descriptionId>("description id", 14),
    field<&PickRec::commandData>("command data", 16),
};
inline constexpr std::array<Field<SentenceEntry>, 5> kSentenceFields = {
    field<&SentenceEntry::key>("key", 0),
    field<&SentenceEntry::reserved2>("reserved 2", 2),
    field<&SentenceEntry::nameId>("name id", 4),
    field<&SentenceEntry::templateMenu>("template menu", 6),
    field<&SentenceEntry::reserved8>("reserved 8", 8),
};

// Decoders give nothing when the bytes are shorter than the record; longer input is fine
// (the record is its first kSize bytes). Encoders give exactly kSize bytes.
[[nodiscard]] std::optional<MenuFileHeader> decodeHeader(std::span<const Byte> bytes);
[[nodiscard]] Bytes encodeHeader(const MenuFileHeader& header);
[[nodiscard]] std::optional<TreeEntry> decodeTreeEntry(std::span<const Byte> bytes);
[[nodiscard]] Bytes encodeTreeEntry(const TreeEntry& entry);
[[nodiscard]] std::optional<MenuRec> decodeMenuRec(std::span<const Byte> bytes);
[[nodiscard]] Bytes encodeMenuRec(const MenuRec& rec);
[[nodiscard]] std::optional<PickRec> decodePickRec(std::span<const Byte> bytes);
[[nodiscard]] Bytes encodePickRec(const PickRec& rec);
// The same into the first PickRec::kSize bytes of `out` (which has at least that many).
void encodePickRec(const PickRec& rec, std::span<Byte> out);
[[nodiscard]] std::optional<SentenceEntry> decodeSentenceEntry(std::span<const Byte> bytes);
[[nodiscard]] Bytes encodeSentenceEntry(const SentenceEntry& entry);

// Exit action of a pick, as MenuSpec names it.
enum class ExitAction : std::uint8_t { Stay = 0, Quit = 1, GoUp = 2 };

// The exit action that pick flags carry: Stay before Quit before GoUp. Flags with none of the
// three bits read as Quit, the action that a new pick gets by default.
[[nodiscard]] ExitAction exitActionOf(std::uint16_t flags);
[[nodiscard]] std::uint16_t exitFlag(ExitAction action);

// In-memory pick of a menu tree: string ids (from a file) or pool handles (from MenuSpec).
struct PickEntry {
    std::uint16_t name = 0;
    std::uint8_t hotKeyPos = 1;
    std::uint8_t hotKeyChar = 0;
    std::uint16_t description = 0;
    std::uint16_t queryValue = 0;
    std::uint16_t sentenceKey = kNone;
    ExitAction exitAction = ExitAction::Quit;
    bool hasDescription = true;
    bool statusOnly = false;
    std::uint16_t submenu = kNone; // index within the tree (0 = root), or kNone
    bool operator==(const PickEntry&) const = default;
};

struct MenuEntry {
    std::uint16_t pickCount = 0;
    std::uint8_t width = 0;
    std::array<PickEntry, kMaxPicks> picks{};
};

// The pick entry that a stored pick record stands for, with n0 the number of base menus: a
// submenu field below n0 links into the base menus and is not part of the tree.
[[nodiscard]] PickEntry pickEntryFromRecord(const PickRec& rec, std::uint16_t n0);

// Global menu index: indexes below n0 are base menus (entry 0); the others are menus of the
// selected tree.
struct MenuLocation {
    std::size_t entry = 0;  // tree entry number in the header
    std::uint16_t menu = 0; // menu number within that entry
};
[[nodiscard]] MenuLocation locateMenu(std::uint16_t globalIndex, std::uint16_t n0, std::size_t selectedEntry);

// Case map of the global defaults: entry c is the upper-case form of character c.
using UpperCaseMap = std::array<Byte, 256>;

// Upper-cases s in place with the map and gives the sentence name hash, already shifted left
// by three so that its low three bits are free for the collision number.
[[nodiscard]] std::uint16_t nameHash(std::string& s, const UpperCaseMap& upper);

// Sentence key = hash · 8 + n, n numbering the names that share one hash.
inline constexpr std::uint16_t kKeyHashMask = 0xFFF8;
[[nodiscard]] inline constexpr std::uint16_t sentenceKey(std::uint16_t hash, unsigned n)
{
    return static_cast<std::uint16_t>((hash & kKeyHashMask) + n);
}

// String sections: a byte 0, then strings as a length byte and compressed bytes; a string's id
// is its offset in the section, so id 0 is the empty string.
inline constexpr std::size_t kMaxStoredString = 255;

} // namespace karsel::menutool
