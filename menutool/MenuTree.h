// The menu table that the MenuSpec reader fills and the builder writes: up to 251 menus of the
// tree, element m being menu m, element 0 the root.
#pragma once

#include <array>

#include "menutool/MenuUITypes.h"

namespace karsel::menutool {

using MenuTable = std::array<MenuEntry, kMaxTreeMenus>;

}  // namespace karsel::menutool
