// The new menu builder: copies the seed into the new menu file, puts the other trees behind
// the rebuilt one, stores the parsed tree's strings and writes its menus with the command data
// of each sentence's template menu. The header and defaults are patched afterwards through the
// resource manager (by the caller, with newHeader()).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "base/Bytes.h"
#include "menutool/KSMStrings.h"
#include "menutool/MenuTree.h"
#include "menutool/MenuUITypes.h"
#include "menutool/SAMUIFile.h"

namespace karsel::menutool {

// The new menu file while it is written as a plain file: reads and writes at absolute offsets.
class MenuFileTarget {
public:
    virtual ~MenuFileTarget() = default;
    [[nodiscard]] virtual std::uint32_t length() = 0;
    // Writes all of `bytes` at `offset` (past the end: the file grows); false on any failure.
    [[nodiscard]] virtual bool writeAt(std::uint32_t offset, std::span<const Byte> bytes) = 0;
    // Reads up to out.size() bytes at `offset`; gives the number read.
    [[nodiscard]] virtual std::size_t readAt(std::uint32_t offset, std::span<Byte> out) = 0;
};

// A new menu file in memory (tests, benchmarks).
class MemoryTarget final : public MenuFileTarget {
public:
    [[nodiscard]] std::uint32_t length() override { return static_cast<std::uint32_t>(bytes_.size()); }
    [[nodiscard]] bool writeAt(std::uint32_t offset, std::span<const Byte> bytes) override;
    [[nodiscard]] std::size_t readAt(std::uint32_t offset, std::span<Byte> out) override;
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Called with the index of every menu whose strings are stored or that is written.
using BuildProgress = std::function<void(unsigned menu)>;

class SAMenuClone {
public:
    static constexpr std::size_t kCopyChunk = 1024;

    // The seed must have its tree selected; seed and target outlive the builder.
    SAMenuClone(SeedMenu& seed, MenuFileTarget& target, BuildProgress progress = {});

    // Copies everything up to the end of the base menus' pick area, then every tree but the
    // selected one (from the highest entry down, so that they keep their order behind the new
    // entry 1), and makes entry 1 the empty new tree of `menuCount` menus. False when a read
    // from the seed comes short or a write fails.
    [[nodiscard]] bool create(std::uint16_t menuCount);

    // The strings passes: the names (then the descriptions) of every menu reachable from the
    // root, depth first, each replaced in the table by its id in the new file.
    [[nodiscard]] bool storeNames(MenuTable& menus, const StringPool& pool);
    [[nodiscard]] bool storeDescriptions(MenuTable& menus, const StringPool& pool);

    // Places the directory of the new tree's menus (all zeros until each record is written, so
    // a menu that is not reachable stays zero) and the pick area after it.
    [[nodiscard]] bool prepareMenus();

    // Writes every menu reachable from the root: its record in place in the directory, its
    // picks at the end of the pick area.
    [[nodiscard]] bool writeMenus(const MenuTable& menus);

    // The seed's header with the new tree entries, to be written over the header resource.
    [[nodiscard]] const MenuFileHeader& newHeader() const { return header_; }

    // All of the above in order; false at the first failure.
    [[nodiscard]] bool build(MenuTable& menus, const StringPool& pool, std::uint16_t menuCount);

private:
    [[nodiscard]] bool copyRange(std::uint32_t start, std::uint32_t end);
    [[nodiscard]] bool appendSection(std::uint32_t& offset, std::uint32_t size);
    [[nodiscard]] bool storeStrings(MenuTable& menus, const StringPool& pool, StringGroup group, std::uint16_t m,
                                    unsigned depth);
    [[nodiscard]] std::optional<std::uint16_t> storeString(std::span<const Byte> packed, StringGroup group);
    [[nodiscard]] bool writeMenu(const MenuTable& menus, std::uint16_t m, unsigned depth);
    [[nodiscard]] const std::optional<LoadedMenu>& templateMenu(std::uint16_t key);
    void applyTemplate(PickRec& pick, MenuRec& menu);
    [[nodiscard]] PickRec pickRecord(const PickEntry& p, MenuRec& menu);

    SeedMenu& seed_;
    MenuFileTarget& target_;
    BuildProgress progress_;
    MenuFileHeader header_;
    std::uint16_t n0_;
    // The characters (at most 80) of each pick's stored name, by menu and pick.
    std::array<std::array<std::uint8_t, kMaxPicks>, kMaxTreeMenus> nameWidths_{};
    std::map<std::uint16_t, std::optional<LoadedMenu>> templates_;  // sentence key -> template
};

}  // namespace karsel::menutool
