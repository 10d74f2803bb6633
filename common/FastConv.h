// Decimal forms of 16- and 32-bit numbers: no leading zeros, no blanks, "-" for a negative
// integer, "0" for zero. A destination too small for all the digits becomes empty.
#pragma once

#include <cstdint>

#include "common/String.h"

namespace karsel::common {

void WordToStr(std::uint16_t value, String& dst);
void DblWdToStr(std::uint32_t value, String& dst);
void AsmIntToStr(std::int16_t value, String& dst);

}  // namespace karsel::common
