// Fuzz target: the character program decoder over arbitrary outline data. The first two bytes
// pick the start position; every item is decoded until the character ends, and the zones and
// function items met are encoded again.
#include "fontinst/outline/CharProgram.h"

#include "fontinst/outline/TestLogPort.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::outline;
    if (size < 2)
        return 0;
    karsel::outline::StringLogPort port;
    ErrorLog log(port);
    std::span<const karsel::Byte> outline(data + 2, size - 2);
    ProgramDecoder decoder(outline, &log);
    decoder.start(karsel::loadLE16(data) % 64);
    karsel::Bytes out;
    ProgramEncoder encoder(out, 1 << 16);
    PlaidBlock block;
    // Every call reads at least one word or ends, so the items of one character are bounded by
    // the data size plus the 255 items of one subroutine per word.
    for (std::size_t guard = 0; guard < size * 260 + 10; ++guard) {
        Item it = decoder.next();
        if (it.kind <= kItemEnd)
            break;
        if (it.kind == kItemXZone || it.kind == kItemYZone) {
            Zone z;
            z.axis = it.kind == kItemXZone ? 0 : 1;
            z.from = it.a, z.to = it.b, z.flags = it.flags, z.field = it.field, z.mode = it.mode;
            block.zones.push_back(z);
        } else if (it.kind >= kItemFunc16 && !block.zones.empty()) {
            FunctionItem f;
            f.kind = it.kind, f.value = it.a, f.flag = it.flags, f.field = it.field, f.constant = it.constant;
            block.zones.back().items.push_back(f);
        } else if (it.kind == kItemLine || it.kind == kItemArc) {
            (void)encoder.arcTo(it.a, it.b, it.depth);
        }
    }
    (void)encoder.plaid(block);
    return 0;
}
