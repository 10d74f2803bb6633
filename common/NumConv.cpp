// Number conversions with status, on top of the decimal forms of FastConv.
#include "common/NumConv.h"

#include "common/FastConv.h"
#include "common/INS.h"

namespace karsel::common {

NumStatus CardToText(std::uint16_t value, String& dst)
{
    WordToStr(value, dst);
    return dst.empty() ? NumStatus::range : NumStatus::ok;
}

NumStatus IntToText(std::int16_t value, String& dst)
{
    AsmIntToStr(value, dst);
    return dst.empty() ? NumStatus::range : NumStatus::ok;
}

void AppendCard(String& dst, std::uint16_t value)
{
    String digits(5);
    WordToStr(value, digits);
    Append(dst, digits);
}

CardResult TextToCard(String& s)
{
    Trim(s);
    if (s.at(1) == '+') Delete(s, 1, 1);
    // The accumulator stops growing once it is out of range, so a long run of digits can
    // never wrap around into a small, wrong value.
    constexpr std::uint32_t kOver = 65536;
    std::uint32_t value = 0;
    NumStatus status = NumStatus::notNumber;
    for (std::size_t i = 1; i <= s.length(); ++i) {
        const std::uint8_t c = s.at(i);
        if (!InsIsDigit(c)) {
            status = NumStatus::notNumber;
            break;
        }
        status = NumStatus::ok;
        if (value < kOver) value = value * 10 + (c - '0');
    }
    if (value >= kOver) return {0, NumStatus::range};
    return {static_cast<std::uint16_t>(value), status};
}

IntResult TextToInt(String& s)
{
    const bool negative = s.at(1) == '-';
    if (negative) Delete(s, 1, 1);
    const std::uint32_t limit = negative ? 32768 : 32767;
    const CardResult card = TextToCard(s);
    std::uint32_t magnitude = card.value;
    NumStatus status = card.status;
    if (status == NumStatus::range || magnitude > limit) {
        magnitude = limit;
        status = NumStatus::range;
    }
    const std::int32_t value = negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
    return {static_cast<std::int16_t>(value), status};
}

}  // namespace karsel::common
