// Decimal forms of numbers, all-or-nothing at the destination's capacity.
#include "common/FastConv.h"

#include <string>

namespace karsel::common {

namespace {
void putAll(const std::string& digits, String& dst)
{
    if (digits.size() > dst.capacity()) dst.clear();
    else dst.assign(digits);
}
}  // namespace

void WordToStr(std::uint16_t value, String& dst) { putAll(std::to_string(value), dst); }

void DblWdToStr(std::uint32_t value, String& dst) { putAll(std::to_string(value), dst); }

void AsmIntToStr(std::int16_t value, String& dst) { putAll(std::to_string(value), dst); }

}  // namespace karsel::common
