// Feeds arbitrary text to the number readers and the escape expansion, and checks that what
// they report agrees with what they produce.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/FastConv.h"
#include "common/NumConv.h"
#include "common/String.h"

using namespace karsel::common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte picks a destination capacity, so that cuts are exercised too.
    const std::size_t cap = size > 0 ? data[0] : 255;

    String card(text);
    const CardResult c = TextToCard(card);
    if (c.status == NumStatus::ok) {
        String back(cap);
        WordToStr(c.value, back);
        String again(back);
        const CardResult r = TextToCard(again);
        if (!back.empty() && (r.value != c.value || r.status != NumStatus::ok)) std::abort();
    }
    if (c.status == NumStatus::range && c.value != 0) std::abort();

    String integer(text);
    const IntResult i = TextToInt(integer);
    if (i.status == NumStatus::ok) {
        String back(cap);
        if (IntToText(i.value, back) == NumStatus::ok) {
            const IntResult r = TextToInt(back);
            if (r.value != i.value) std::abort();
        }
    }

    String escaped(text);
    String expanded(cap);
    ExpandEscapes(expanded, escaped);
    if (expanded.length() > escaped.length() || expanded.length() > expanded.capacity()) std::abort();
    return 0;
}
