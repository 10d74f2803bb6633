// Program start of the menu programs: every foundation module's initialisation, once, in
// dependency order, before the main module runs.
#pragma once

#include <cstdint>

namespace karsel::common {

enum class HeapChoice : std::uint8_t { nonMoving, relocating };

// Records the program's arguments, starts the file layer and the break handling, selects the
// program's heap, blanks the command tails and resets the console. Later calls do nothing.
void StartFoundation(int argc, const char* const* argv, HeapChoice heap);

}  // namespace karsel::common
