// The escaping of the tools' messages: what reaches the terminal as itself and what as \xNN.
#include "tools/shared/ToolMain.h"

#include <gtest/gtest.h>

namespace karsel::tool {
namespace {

struct Case {
    std::string_view text;
    bool keepLineEnds;
    std::string_view shown;
};

TEST(Printable, ControlAndHighBytesAreEscapedLineEndsOnlyWhereKept)
{
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"C:\\TMP\\seed.mu 'x' ~", false, "C:\\TMP\\seed.mu 'x' ~"},
        {"base\x1b[2J", false, "base\\x1b[2J"},
        {"\x7f\x80\xe9\xff", false, "\\x7f\\x80\\xe9\\xff"},
        {"a\0b"sv, false, "a\\x00b"},
        {"tab\there", false, "tab\\x09here"},
        {"one\ntwo", false, "one\\x0atwo"},
        {"one\ntwo\r\n", true, "one\ntwo\r\n"},
        {"over\rwrite\n", true, "over\\x0dwrite\n"},
        {"end\r", true, "end\\x0d"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text, c.keepLineEnds), c.shown) << c.text;
}

}  // namespace
}  // namespace karsel::tool
