// Conversions between numbers and text with a status: 0 success, 1 out of range or the text
// did not fit, 2 not a number.
#pragma once

#include <cstdint>

#include "common/String.h"

namespace karsel::common {

enum class NumStatus : std::uint8_t { ok = 0, range = 1, notNumber = 2 };

// The decimal form of value in dst; range (and an empty dst) when it does not fit.
[[nodiscard]] NumStatus CardToText(std::uint16_t value, String& dst);
[[nodiscard]] NumStatus IntToText(std::int16_t value, String& dst);
// Appends the decimal form of value to dst, cut at the capacity.
void AppendCard(String& dst, std::uint16_t value);

struct CardResult {
    std::uint16_t value = 0;
    NumStatus status = NumStatus::notNumber;
};
struct IntResult {
    std::int16_t value = 0;
    NumStatus status = NumStatus::notNumber;
};

// Reads a cardinal: s itself loses its leading and trailing blanks, then one leading "+" is
// dropped; digits are read up to the first other character (status notNumber, the value read
// so far stands). Above 65535: status range and value 0. Empty text: 0, notNumber.
[[nodiscard]] CardResult TextToCard(String& s);
// Reads an integer: a leading "-" allows down to -32768, otherwise up to 32767; beyond that
// the status is range and the value the limit. s changes as in TextToCard (the "-" removed).
[[nodiscard]] IntResult TextToInt(String& s);

}  // namespace karsel::common
