// The BIOS values the programs look at: the equipment word and the single-floppy drive byte.
#pragma once

#include <cstdint>

namespace karsel::bios {

// The equipment word: bit 0 set when there are diskette drives, bits 6-7 their number less
// one. KARSEL_FLOPPIES drives (0 to 4, default 2).
[[nodiscard]] std::uint16_t equipmentWord();
// Number of diskette drives, as the equipment word reports it.
[[nodiscard]] int floppyCount();
// The logical drive that a single diskette drive stands for at the moment: 0 for A, 1 for B
// (KARSEL_FLOPPY_DRIVE, default A).
[[nodiscard]] std::uint8_t singleFloppyDrive();

} // namespace karsel::bios
