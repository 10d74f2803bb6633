// Encoding and decoding of the menu file structures, the exit-action reading and the sentence
// name hash.
#include "menutool/MenuUITypes.h"

#include <algorithm>

namespace karsel::menutool {
namespace {

// Input shorter than the record gives nullopt; longer input is fine and the bytes past S::kSize
// are ignored. Members that the table does not name keep their value from `S{}`.
template <class S, std::size_t N>
std::optional<S> decodeRecord(const std::array<Field<S>, N>& table, std::span<const Byte> bytes)
{
    if (bytes.size() < S::kSize)
        return std::nullopt;
    S s{};
    decodeFields(table, s, bytes.first(S::kSize));
    return s;
}

// Starts from zeros, so that bytes belonging to no field come out as 0 and equal records give
// equal bytes.
template <class S, std::size_t N> Bytes encodeRecord(const std::array<Field<S>, N>& table, const S& s)
{
    Bytes out(S::kSize, 0);
    encodeFields(table, s, out);
    return out;
}

} // namespace

std::optional<MenuFileHeader> decodeHeader(std::span<const Byte> bytes)
{
    std::optional<MenuFileHeader> header = decodeRecord(kHeaderFields, bytes);
    if (!header)
        return header;
    // The tree entries are not part of `kHeaderFields` and are decoded one by one. The subspans
    // are not checked here: they rely on decodeRecord having refused input shorter than the
    // header.
    for (std::size_t k = 0; k < kTreeEntries; ++k) {
        const std::size_t at = MenuFileHeader::kTreesOffset + TreeEntry::kSize * k;
        decodeFields(kTreeEntryFields, header->trees[k], bytes.subspan(at, TreeEntry::kSize));
    }
    return header;
}

Bytes encodeHeader(const MenuFileHeader& header)
{
    Bytes out = encodeRecord(kHeaderFields, header);
    for (std::size_t k = 0; k < kTreeEntries; ++k) {
        const std::size_t at = MenuFileHeader::kTreesOffset + TreeEntry::kSize * k;
        encodeFields(kTreeEntryFields, header.trees[k], std::span<Byte>(out).subspan(at, TreeEntry::kSize));
    }
    return out;
}

std::optional<TreeEntry> decodeTreeEntry(std::span<const Byte> bytes)
{
    return decodeRecord(kTreeEntryFields, bytes);
}
Bytes encodeTreeEntry(const TreeEntry& entry)
{
    return encodeRecord(kTreeEntryFields, entry);
}
std::optional<MenuRec> decodeMenuRec(std::span<const Byte> bytes)
{
    return decodeRecord(kMenuRecFields, bytes);
}
Bytes encodeMenuRec(const MenuRec& rec)
{
    return encodeRecord(kMenuRecFields, rec);
}
std::optional<PickRec> decodePickRec(std::span<const Byte> bytes)
{
    return decodeRecord(kPickRecFields, bytes);
}
Bytes encodePickRec(const PickRec& rec)
{
    return encodeRecord(kPickRecFields, rec);
}
// Writes into the caller's buffer, which must hold at least PickRec::kSize bytes. The record is
// cleared first, so old contents cannot show between the fields; bytes after it are left alone.
void encodePickRec(const PickRec& rec, std::span<Byte> out)
{
    const std::span<Byte> record = out.first(PickRec::kSize);
    std::fill(record.begin(), record.end(), Byte{0});
    encodeFields(kPickRecFields, rec, record);
}
std::optional<SentenceEntry> decodeSentenceEntry(std::span<const Byte> bytes)
{
    return decodeRecord(kSentenceFields, bytes);
}
Bytes encodeSentenceEntry(const SentenceEntry& entry)
{
    return encodeRecord(kSentenceFields, entry);
}

// The order of the tests decides when several flags are set: Stay beats Quit, and Quit beats GoUp.
// No flag at all reads as Quit.
ExitAction exitActionOf(std::uint16_t flags)
{
    if (flags & kFlagStay)
        return ExitAction::Stay;
    if (flags & kFlagQuit)
        return ExitAction::Quit;
    if (flags & kFlagGoUp)
        return ExitAction::GoUp;
    return ExitAction::Quit;
}

// Quit gets its own flag, although exitActionOf would also read it from none.
std::uint16_t exitFlag(ExitAction action)
{
    switch (action) {
    case ExitAction::Stay:
        return kFlagStay;
    case ExitAction::GoUp:
        return kFlagGoUp;
    case ExitAction::Quit:
        break;
    }
    return kFlagQuit;
}

PickEntry pickEntryFromRecord(const PickRec& rec, std::uint16_t n0)
{
    PickEntry p;
    p.name = rec.nameId;
    p.hotKeyPos = rec.hotKeyPos;
    p.hotKeyChar = rec.hotKeyChar;
    p.description = rec.descriptionId;
    p.queryValue = rec.queryValue;
    p.sentenceKey = rec.sentenceKey;
    p.exitAction = exitActionOf(rec.flags);
    p.hasDescription = (rec.flags & kFlagHasDescription) != 0;
    p.statusOnly = (rec.flags & kFlagStatusOnly) != 0;
    // The record counts menus over the whole file, the entry within the tree, which starts at
    // `n0`. With n0 = 1, a stored 3 becomes 2, and a stored 0 lies before the tree and becomes
    // kNone. kNone is tested by itself, since subtracting from it could yield a menu index.
    p.submenu =
        (rec.submenu != kNone && rec.submenu >= n0) ? static_cast<std::uint16_t>(rec.submenu - n0) : kNone;
    return p;
}

// Indexes below `n0` belong to entry 0, the others to the selected entry: with n0 = 5 and entry 2,
// index 3 gives {0, 3} and index 7 gives {2, 2}.
MenuLocation locateMenu(std::uint16_t globalIndex, std::uint16_t n0, std::size_t selectedEntry)
{
    if (globalIndex < n0)
        return {0, globalIndex};
    return {selectedEntry, static_cast<std::uint16_t>(globalIndex - n0)};
}

// Changes `s` itself to upper case, so the caller gets back the form that was hashed. The hash
// starts from the length and mixes in the pair of bytes at each position, low byte first; pairs
// overlap and the last byte stands alone. For "AB", 2 ^ 0x0241 ^ 0x0042 = 0x0201, shifted to
// 0x1008.
std::uint16_t nameHash(std::string& s, const UpperCaseMap& upper)
{
    for (char& c : s)
        c = static_cast<char>(upper[static_cast<Byte>(c)]);
    const std::size_t len = s.size();
    std::uint16_t h = static_cast<std::uint16_t>(len);
    for (std::size_t i = 0; i < len; ++i) {
        std::uint16_t w = static_cast<Byte>(s[i]);
        if (i + 1 < len)
            w = static_cast<std::uint16_t>(w | (static_cast<Byte>(s[i + 1]) << 8));
        h = static_cast<std::uint16_t>(h ^ (w & 0x1FFF));
    }
    // The shift leaves the low three bits 0, so hashes are multiples of 8 and the keys just above
    // one are free to tell colliding names apart.
    return static_cast<std::uint16_t>(h << 3);
}

} // namespace karsel::menutool
