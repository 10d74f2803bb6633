// Field splitting over length-prefixed strings.
#include "common/Tokens.h"

namespace karsel::common {

// Skips n separators from the left and assigns the text up to the next separator, or up to the end
// of the string when none follows.
bool Field(const String& s, std::uint8_t separator, std::size_t n, String& target)
{
    const std::string_view text = s.view();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t sep = text.find(static_cast<char>(separator), start);
        if (sep == std::string_view::npos) {
            target.clear();
            return false;
        }
        // May equal the text's length after a trailing separator; the field is then empty but
        // exists.
        start = sep + 1;
    }
    const std::size_t end = text.find(static_cast<char>(separator), start);
    target.assign(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    return true;
}

}  // namespace karsel::common
