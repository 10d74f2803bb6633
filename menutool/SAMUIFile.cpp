// Reading the seed menu file: tree selection, menu loading and string readers.
#include "menutool/SAMUIFile.h"

#include <algorithm>
#include <utility>

#include "menutool/TextBlock.h"

namespace karsel::menutool {

std::size_t MemorySource::readAt(std::uint64_t offset, std::span<Byte> out)
{
    ++reads_;
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
}

std::string stringInSection(std::span<const Byte> section, std::uint16_t id)
{
    if (id == 0 || id >= section.size()) return {};
    const std::size_t stored = std::min<std::size_t>(section[id], section.size() - id - 1);
    return decompressText(section.subspan(id + 1, stored), kMaxStoredString);
}

SeedMenu::SeedMenu(MenuFileSource& source, const MenuFileHeader& header, GlblDefault defaults)
    : source_(source), header_(header), defaults_(std::move(defaults))
{
}

void SeedMenu::selectTree(std::uint16_t wantedId)
{
    selected_ = 1;
    const std::size_t highest = std::min<std::size_t>(header_.treeCount, kTreeEntries - 1);
    for (std::size_t k = highest; k >= 2; --k) {
        if (header_.trees[k].treeId == wantedId) {
            selected_ = k;
            return;
        }
    }
}

LoadedMenu SeedMenu::loadMenu(std::uint16_t globalIndex)
{
    const MenuLocation at = locateMenu(globalIndex, baseMenuCount(), selected_);
    const TreeEntry& tree = header_.trees[at.entry];
    LoadedMenu menu;
    std::array<Byte, MenuRec::kSize> recBytes{};
    encodeFields(kMenuRecFields, menu.rec, recBytes);  // unread bytes keep the defaults
    (void)source_.readAt(std::uint64_t{tree.menuDirOffset} + MenuRec::kSize * at.menu, recBytes);
    menu.rec = *decodeMenuRec(recBytes);
    menu.pickCount = std::min<std::size_t>(menu.rec.pickCount, kMaxPicks);

    std::array<Byte, PickRec::kSize * kMaxPicks> pickBytes{};
    for (std::size_t i = 0; i < kMaxPicks; ++i)
        encodeFields(kPickRecFields, PickRec{}, std::span<Byte>(pickBytes).subspan(i * PickRec::kSize, PickRec::kSize));
    const std::span<Byte> wanted = std::span<Byte>(pickBytes).first(menu.pickCount * PickRec::kSize);
    (void)source_.readAt(std::uint64_t{tree.pickAreaOffset} + menu.rec.pickOffset, wanted);
    for (std::size_t i = 0; i < menu.pickCount; ++i)
        menu.picks[i] = *decodePickRec(std::span<const Byte>(pickBytes).subspan(i * PickRec::kSize, PickRec::kSize));
    return menu;
}

MenuEntry SeedMenu::loadMenuEntry(std::uint16_t m)
{
    const std::uint16_t n0 = baseMenuCount();
    const LoadedMenu loaded = loadMenu(static_cast<std::uint16_t>(n0 + m));
    MenuEntry entry;
    entry.pickCount = static_cast<std::uint16_t>(loaded.pickCount);
    entry.width = loaded.rec.width;
    for (std::size_t i = 0; i < loaded.pickCount; ++i) entry.picks[i] = pickEntryFromRecord(loaded.picks[i], n0);
    return entry;
}

std::string SeedMenu::getString(StringGroup group, std::uint16_t id)
{
    if (id == 0) return {};
    const TreeEntry& tree = header_.trees[selected_];
    const std::uint32_t offset = group == StringGroup::Names ? tree.namesOffset : tree.descriptionsOffset;
    std::array<Byte, 256> buffer{};
    const std::size_t got = source_.readAt(std::uint64_t{offset} + id, buffer);
    if (got == 0) return {};
    const std::size_t stored = std::min<std::size_t>(buffer[0], got - 1);
    return decompressText(std::span<const Byte>(buffer).subspan(1, stored), kMaxStoredString);
}

std::optional<SentenceEntry> SeedMenu::sentenceEntry(std::uint16_t k)
{
    if (k == 0 || k > header_.sentenceCount) return std::nullopt;
    std::array<Byte, SentenceEntry::kSize> bytes{};
    const std::uint64_t at = std::uint64_t{header_.sentenceTableOffset} + SentenceEntry::kSize * (k - 1u);
    if (source_.readAt(at, bytes) != bytes.size()) return std::nullopt;
    return decodeSentenceEntry(bytes);
}

std::string SeedMenu::sentenceName(std::uint16_t id)
{
    if (id == 0) return {};
    if (!sentenceNames_) {
        Bytes section(header_.sentenceNamesSize, 0);
        section.resize(source_.readAt(header_.sentenceNamesOffset, section));
        sentenceNames_ = std::move(section);
    }
    return stringInSection(*sentenceNames_, id);
}

void SeedMenu::dropCaches() { sentenceNames_.reset(); }

}  // namespace karsel::menutool
