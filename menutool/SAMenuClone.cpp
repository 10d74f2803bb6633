// The new menu builder over a seed and a byte target: copies, string groups, menu records,
// pick records and the template rule.
#include "menutool/SAMenuClone.h"

#include <algorithm>
#include <array>

#include "menutool/SAMenuUI.h"

namespace karsel::menutool {
namespace {

constexpr std::size_t kNameWidthLimit = 80;
constexpr std::size_t kLastTreeEntry = kTreeEntries - 1;

TreeEntry& groupOwner(MenuFileHeader& header) { return header.trees[1]; }

}  // namespace

bool MemoryTarget::writeAt(std::uint32_t offset, std::span<const Byte> bytes)
{
    if (offset == bytes_.size()) {  // the common case: the file grows by the bytes
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return true;
    }
    const std::size_t end = std::size_t{offset} + bytes.size();
    if (end > bytes_.size()) bytes_.resize(end, 0);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
    return true;
}

std::size_t MemoryTarget::readAt(std::uint32_t offset, std::span<Byte> out)
{
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min(out.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + offset, n, out.begin());
    return n;
}

SAMenuClone::SAMenuClone(SeedMenu& seed, MenuFileTarget& target, BuildProgress progress)
    : seed_(seed), target_(target), progress_(std::move(progress)), header_(seed.header()),
      n0_(seed.baseMenuCount())
{
}

// Seed bytes [start, end) to the end of the new file, through a buffer of 1024 bytes.
bool SAMenuClone::copyRange(std::uint32_t start, std::uint32_t end)
{
    std::array<Byte, kCopyChunk> buffer{};
    while (start < end) {
        const std::size_t n = std::min<std::size_t>(kCopyChunk, end - start);
        const std::span<Byte> chunk(buffer.data(), n);
        if (seed_.source().readAt(start, chunk) != n) return false;
        if (!target_.writeAt(target_.length(), chunk)) return false;
        start += static_cast<std::uint32_t>(n);
    }
    return true;
}

// A section of another tree, copied to the end of the new file; `offset` becomes its new place.
bool SAMenuClone::appendSection(std::uint32_t& offset, std::uint32_t size)
{
    const std::uint32_t from = offset;
    offset = target_.length();
    return copyRange(from, from + size);
}

bool SAMenuClone::create(std::uint16_t menuCount)
{
    const TreeEntry& base = header_.trees[0];
    if (!copyRange(0, base.pickAreaOffset + std::uint32_t{base.pickAreaSize})) return false;
    const std::size_t selected = seed_.selectedEntry();
    const std::size_t treeCount = std::min<std::size_t>(header_.treeCount, kLastTreeEntry);
    const MenuFileHeader& old = seed_.header();
    std::size_t d = treeCount;
    for (std::size_t s = treeCount; s >= 1; --s) {
        if (s == selected) continue;
        TreeEntry entry = old.trees[s];
        if (!appendSection(entry.namesOffset, entry.namesSize) ||
            !appendSection(entry.descriptionsOffset, entry.descriptionsSize) ||
            !appendSection(entry.menuDirOffset, std::uint32_t{entry.menuCount} * MenuRec::kSize) ||
            !appendSection(entry.pickAreaOffset, entry.pickAreaSize))
            return false;
        header_.trees[d--] = entry;
    }
    TreeEntry& fresh = groupOwner(header_);
    fresh = old.trees[selected];
    fresh.namesOffset = 0;
    fresh.descriptionsOffset = 0;
    fresh.namesSize = 1;
    fresh.descriptionsSize = 1;
    fresh.menuCount = menuCount;
    return true;
}

// One compressed text into a group of the new entry 1: the group starts (with its byte 0) at
// the end of the file when its first string comes.
std::optional<std::uint16_t> SAMenuClone::storeString(std::span<const Byte> packed, StringGroup group)
{
    if (packed.empty()) return std::uint16_t{0};
    TreeEntry& entry = groupOwner(header_);
    std::uint32_t& offset = group == StringGroup::Names ? entry.namesOffset : entry.descriptionsOffset;
    std::uint16_t& size = group == StringGroup::Names ? entry.namesSize : entry.descriptionsSize;
    if (std::size_t{size} + 1 + packed.size() > 0xFFFF) return std::nullopt;  // the group's 16-bit size
    if (size == 1) {
        offset = target_.length();
        const Byte zero = 0;
        if (!target_.writeAt(offset, std::span<const Byte>(&zero, 1))) return std::nullopt;
    }
    // A compressed text has at most 255 bytes (its length is one byte).
    std::array<Byte, 256> stored;
    const std::size_t length = std::min<std::size_t>(packed.size(), 255);
    stored[0] = static_cast<Byte>(length);
    std::copy_n(packed.begin(), length, stored.begin() + 1);
    if (!target_.writeAt(offset + size, std::span<const Byte>(stored.data(), 1 + length))) return std::nullopt;
    const std::uint16_t id = size;
    size = static_cast<std::uint16_t>(size + 1 + length);
    return id;
}

bool SAMenuClone::storeStrings(MenuTable& menus, const StringPool& pool, StringGroup group, std::uint16_t m,
                               unsigned depth)
{
    if (m >= menus.size() || depth > menus.size()) return false;  // the reader never links upwards
    if (progress_) progress_(m);
    MenuEntry& menu = menus[m];
    for (std::size_t i = 0; i < menu.pickCount && i < kMaxPicks; ++i) {
        PickEntry& pick = menu.picks[i];
        std::uint16_t& handle = group == StringGroup::Names ? pick.name : pick.description;
        const std::uint16_t pooled = handle;
        const std::optional<std::uint16_t> id = storeString(pool.fetch(pooled), group);
        if (!id) return false;
        handle = *id;
        // The menu's width comes from its names' lengths; a pick whose name id is 0 has the
        // empty name (with no stored names the group offset is 0, the container header).
        if (group == StringGroup::Names) {
            const std::size_t width = *id == 0 ? 0 : std::min(pool.length(pooled), kNameWidthLimit);
            nameWidths_[m][i] = static_cast<std::uint8_t>(width);
        }
        if (pick.submenu != kNone && !storeStrings(menus, pool, group, pick.submenu, depth + 1)) return false;
    }
    return true;
}

bool SAMenuClone::storeNames(MenuTable& menus, const StringPool& pool)
{
    return storeStrings(menus, pool, StringGroup::Names, 0, 0);
}

bool SAMenuClone::storeDescriptions(MenuTable& menus, const StringPool& pool)
{
    return storeStrings(menus, pool, StringGroup::Descriptions, 0, 0);
}

bool SAMenuClone::prepareMenus()
{
    TreeEntry& entry = groupOwner(header_);
    entry.menuDirOffset = target_.length();
    const std::size_t directorySize = std::size_t{entry.menuCount} * MenuRec::kSize;
    entry.pickAreaOffset = entry.menuDirOffset + static_cast<std::uint32_t>(directorySize);
    entry.pickAreaSize = 0;
    const Bytes zeros(directorySize, 0);
    return target_.writeAt(entry.menuDirOffset, zeros);
}

// The first pick and the template byte of the sentence's template menu, looked up once per key.
const std::optional<LoadedMenu>& SAMenuClone::templateMenu(std::uint16_t key)
{
    const auto known = templates_.find(key);
    if (known != templates_.end()) return known->second;
    std::optional<LoadedMenu> menu;
    const std::uint16_t t = keyToTemplate(seed_, key);
    if (t != kNone) menu = seed_.loadMenu(t);
    return templates_.emplace(key, std::move(menu)).first->second;
}

// Command data, template word, template submenu and flag bits from the first pick of the
// template menu of the pick's sentence; the menu's template byte is raised to that menu's.
void SAMenuClone::applyTemplate(PickRec& pick, MenuRec& menu)
{
    const std::optional<LoadedMenu>& found = templateMenu(pick.sentenceKey);
    if (!found || found->pickCount == 0) return;  // no template, or no first pick to copy from
    const LoadedMenu& templ = *found;
    const PickRec& first = templ.picks[0];
    pick.commandData = first.commandData;
    if (first.submenu != kNone) {
        pick.submenu = first.submenu;
        pick.flags |= kFlagTemplateSubmenu;
    }
    pick.templateWord = first.templateWord;
    pick.flags |= first.flags & kFlagTemplateBits;
    menu.templateByte = std::max(menu.templateByte, templ.rec.templateByte);
}

// The stored record of a parsed pick; its sentence's template may raise the menu's template
// byte. A submenu of the pick's own wins over the template's.
PickRec SAMenuClone::pickRecord(const PickEntry& p, MenuRec& menu)
{
    PickRec pick;
    pick.flags = exitFlag(p.exitAction);
    if (p.hasDescription) pick.flags |= kFlagHasDescription;
    if (p.statusOnly) pick.flags |= kFlagStatusOnly;
    pick.templateWord = kNoTemplateWord;
    pick.nameId = p.name;
    pick.descriptionId = p.description;
    pick.commandData = {};  // what no template fills stays zero
    pick.sentenceKey = p.sentenceKey;
    pick.submenu = kNone;
    applyTemplate(pick, menu);
    if (p.submenu != kNone) {
        pick.submenu = static_cast<std::uint16_t>(p.submenu + n0_);
        pick.flags |= kFlagSubmenu;
    }
    pick.queryValue = p.queryValue;
    pick.hotKeyPos = p.hotKeyPos;
    pick.hotKeyChar = p.hotKeyChar;
    return pick;
}

bool SAMenuClone::writeMenu(const MenuTable& menus, std::uint16_t m, unsigned depth)
{
    if (m >= menus.size() || depth > menus.size()) return false;
    if (progress_) progress_(m);
    const MenuEntry& menu = menus[m];
    const std::size_t count = std::min<std::size_t>(menu.pickCount, kMaxPicks);
    TreeEntry& entry = groupOwner(header_);
    MenuRec rec;
    rec.pickCount = static_cast<std::uint16_t>(count);
    rec.pickOffset = entry.pickAreaSize;
    std::size_t width = 0;
    std::array<Byte, kMaxPicks * PickRec::kSize> buffer;
    const std::span<Byte> picks(buffer.data(), count * PickRec::kSize);
    for (std::size_t i = 0; i < count; ++i) {
        width = std::max<std::size_t>(width, nameWidths_[m][i]);
        encodePickRec(pickRecord(menu.picks[i], rec), picks.subspan(i * PickRec::kSize));
    }
    rec.width = static_cast<std::uint8_t>(width + 1);
    if (std::size_t{entry.pickAreaSize} + picks.size() > 0xFFFF) return false;  // the 16-bit pick area
    if (!target_.writeAt(entry.menuDirOffset + std::uint32_t{m} * MenuRec::kSize, encodeMenuRec(rec)) ||
        !target_.writeAt(entry.pickAreaOffset + entry.pickAreaSize, picks))
        return false;
    entry.pickAreaSize = static_cast<std::uint16_t>(entry.pickAreaSize + picks.size());
    for (std::size_t i = 0; i < count; ++i)
        if (menu.picks[i].submenu != kNone && !writeMenu(menus, menu.picks[i].submenu, depth + 1)) return false;
    return true;
}

bool SAMenuClone::writeMenus(const MenuTable& menus) { return writeMenu(menus, 0, 0); }

bool SAMenuClone::build(MenuTable& menus, const StringPool& pool, std::uint16_t menuCount)
{
    return create(menuCount) && storeNames(menus, pool) && storeDescriptions(menus, pool) && prepareMenus() &&
           writeMenus(menus);
}

}  // namespace karsel::menutool
