// Fuzz target: MenuSpec text through the reader, with a small sentence table, checking that
// the parsed table only refers to menus and pool texts that exist.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "menutool/MenuSpecReader.h"

using namespace karsel::menutool;

// Parses the input and, only when that succeeds, walks every menu and pick, aborting on a count or
// reference out of range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto lookup = [](std::string_view group, std::string_view command) -> std::uint16_t {
        // Input can reach each kind of answer: group "A" with no command gives 0x0040, "AB" with
        // "CD" gives 0x1230, and other names give kNone.
        if (group.size() == 1 && command.empty()) return 0x0040;
        return group.size() == 2 && command.size() == 2 ? 0x1230 : kNone;
    };
    MenuSpecReader reader(std::span<const karsel::Byte>(data, size), lookup, 0x0040);
    if (reader.readTree() != MenuSpecReader::Outcome::Parsed) return 0;
    if (reader.menuCount() == 0 || reader.menuCount() > MenuSpecReader::kMaxMenus) std::abort();
    for (unsigned m = 0; m < reader.menuCount(); ++m) {
        const MenuEntry& menu = reader.menus()[m];
        if (menu.pickCount == 0 || menu.pickCount > kMaxPicks) std::abort();
        for (unsigned i = 0; i < menu.pickCount; ++i) {
            const PickEntry& pick = menu.picks[i];
            // Menu 0 may not be a submenu: with 3 menus a pick leads to 1, 2 or kNone.
            if (pick.submenu != kNone && (pick.submenu == 0 || pick.submenu >= reader.menuCount())) std::abort();
            // Zero stands for no text, so only a nonzero reference has to fetch something.
            if (pick.name != 0 && reader.pool().fetch(pick.name).empty()) std::abort();
            if (pick.description != 0 && reader.pool().fetch(pick.description).empty()) std::abort();
        }
    }
    return 0;
}
