// Field writers of the record stream: the short form of a formula value (the others are
// templates over their bit sink, in the header).
#include "wrpcodec/RecordCodes.h"

namespace karsel::wrp {

std::uint32_t shortFormulaValue(std::span<const Byte, 8> value)
{
    const std::uint64_t bits = doubleBits(value);
    const std::uint32_t sign = bitField(bits, 63, 63);
    const auto e = static_cast<int>(bitField(bits, 62, 52));
    std::uint32_t exponent = 0, high = 0, low = 0;
    std::uint32_t s = sign;
    if (e == 0x7FF) {
        exponent = 0xFF;
        const std::uint32_t w = value[0] | (value[1] << 8u);
        if (w == 0) {
            high = bitField(bits, 51, 40);
            low = bitField(bits, 39, 29);
        } else {
            high = w & 0xFFF;
            low = (value[2] | ((w >> 8) & 0xF0)) & 0xFF;
        }
    } else if (e - 896 < 0) {
        s = 0;
    } else if (e - 896 >= 256) {
        s = 0;
        exponent = 0xFF;
    } else {
        exponent = static_cast<std::uint32_t>(e - 896);
        high = bitField(bits, 51, 40);
        low = bitField(bits, 39, 29);
    }
    return (s << 31) | (exponent << 23) | (high << 11) | low;
}

} // namespace karsel::wrp
