// Arbitrary bytes as a command tail and as KARGS: words by position, the switch finder and
// string fields must stay within their targets and agree with one another.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/CmdLine.h"
#include "common/Tokens.h"

using namespace karsel::common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // A NUL splits the input into the tail and the KARGS value.
    const std::size_t cut = all.find('\0');
    const std::string_view tailText = all.substr(0, cut);
    const std::string_view kargsText = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    const std::size_t cap = size > 0 ? data[size - 1] % 40 : 10;

    CommandTail tail;
    tail.CaptureText(tailText);
    if (tail.text().size() > 126) std::abort();
    for (std::size_t n = 0; n <= 8; ++n) {
        String word(cap);
        tail.Argument(n, word);
        if (word.length() > cap || word.view().find(' ') != std::string_view::npos) std::abort();
    }
    // A refused word is one of the words used, too long for its field or not whole within a
    // tail; a command line with no refused word fits a tail, and its words their fields.
    const std::size_t used = cap % 4;
    const std::optional<RefusedWord> refused = RefusedArgument(tailText, used, cap);
    if (refused && refused->position > used) std::abort();
    if (refused && refused->position != 0 && refused->word != TailWord(tailText, refused->position)) std::abort();
    if (!refused && tailText.size() > kMaxTail) std::abort();
    for (std::size_t n = 1; !refused && n <= used; ++n)
        if (TailWord(tailText, n).size() > cap) std::abort();
    const String kargs(kargsText);
    for (int kind = 0; kind <= 7; ++kind) {
        String found(cap);
        if (tail.FindSwitchWith(kargs, static_cast<SwitchKind>(kind), found) && found.length() > cap) std::abort();
    }
    for (std::size_t n = 0; n < 6; ++n) {
        String field(cap);
        const bool exists = Field(kargs, ',', n, field);
        if (!exists && !field.empty()) std::abort();
    }
    return 0;
}
