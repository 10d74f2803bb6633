// The font description and the listing agree: a described font lists its statements back.
#include "tools/gcodump/GcoDump.h"
#include "tools/mkgco/GcoText.h"

#include "fontinst/outline/TestLogPort.h"

#include <gtest/gtest.h>

namespace karsel::outline {
namespace {

// Takes a described font the whole way round: the text is parsed to a font, turned into bytes,
// loaded again and dumped, and the dump has to contain the described statements. A second test
// gives the parser wrong texts and compares the error, line number included.
constexpr std::string_view kText = R"(typeface DEMO
name Demo Roman
layout ASCII
resolution 1000
flags 0x0736
kern 0 1 -30
track 1 2 3 4
sub tail
  line 10 0
  line 10 10
char 65 600
  move 0 0
  line 100 0
  arc 100 100 256
  xext 0 100
  hier 1 2
  zone x 0 100 flags 2 field 1
  f16 1 0 3
  zone y 0 50 mode 0
  move 5 5
  call tail 2
char 66 500
  ref 0
  zone x -5 40000
  const 12.5
  f19 3 1
)";

TEST(GcoText, DescriptionListsBack)
{
    auto parsed = parseGcoText(kText);
    // ASSERT leaves the test on failure, so the font is not dereferenced when it is empty, and the
    // parser's message is printed.
    ASSERT_TRUE(parsed.font) << parsed.error;
    auto bytes = fontBytes(*parsed.font);
    ASSERT_TRUE(bytes);
    StringLogPort port;
    ErrorLog log(port);
    MemoryTable memory(log, nullptr);
    BufferFontFile file(*bytes);
    auto font = loadFont(file, log, memory);
    ASSERT_TRUE(font);
    std::string dump = dumpFont(*font, *bytes, {});
    // The listing is not a plain copy. Subroutine tail is expanded at its call and moved by the
    // current point: after move 5 5 its points 10 0 and 10 10 come back as 15 5 and 15 15. Omitted
    // zone fields are filled in.
    for (const char* want :
         {"typeface \"DEMO\"", "name \"Demo Roman\"", "chars 2", "kern 0 1 -30", "track 1 2 3 4",
          "char 0 id 65 width 600 at 2", "  move 0 0\n  line 100 0  ; h\n  arc 100 100 256\n",
          "  xmin 0\n  xmax 100\n  hier 1\n  hier 2\n",
          "  zone x 0 100 flags 2 field 1 mode 1\n  f16 1 0 3\n  zone y 0 50 flags 0 field 0 mode 0\n",
          "  move 5 5\n  line 15 5  ; h\n  line 15 15  ; v\n  end\n", "char 1 id 66 width 500",
          "  ref 0\n  zone x -5 40000 flags 0 field 0 mode 3\n  const 12.5\n  f19 3 1\n  end\n"})
        EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;
}

TEST(GcoText, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"char 1 2\n  bogus 3", "line 2: unknown statement bogus"},
        {"char 1\n", "line 1: 'char' needs 2 numbers"},
        {"char 1 2\n  line 1 x", "line 2: not a number: x"},
        {"char 1 2\n  f16 1 0 0", "line 2: function item without a zone"},
        {"char 1 2\n  call nowhere 1", "line 2: no subroutine nowhere"},
        {"char 1 2\n  line 600000 0", "line 2: encoder failure 6"},
    };
    // The whole error text is compared, so rewording a parser message means changing this table
    // too.
    for (const Case& c : cases)
        EXPECT_EQ(parseGcoText(c.text).error, c.error) << c.text;
}

} // namespace
} // namespace karsel::outline
