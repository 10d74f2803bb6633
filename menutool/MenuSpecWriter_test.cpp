// The MenuSpec writer: markers, escapes, the pick layout, and whole trees from built seeds.
#include "menutool/MenuSpecWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "menutool/MenuSpecReader.h"
#include "tools/mkmenu/SeedFixture.h"

namespace karsel::menutool {
namespace {

// Joins the given lines as the writer would emit them: CR LF goes after each one, the last
// included, so the result can be compared with whole output text.
std::string lines(std::initializer_list<std::string_view> ls)
{
    std::string out;
    for (std::string_view l : ls)
        out.append(l).append("\r\n");
    return out;
}

// Collects the output in memory. `failAfter` is the number of writes still to be accepted; its
// default, the largest size_t, is in effect no limit. A refused piece adds nothing to `text_`, so
// a test sees exactly what got through.
class StringOutput final : public SpecOutput {
  public:
    bool write(std::string_view text) override
    {
        if (failAfter == 0)
            return false;
        --failAfter;
        text_.append(text);
        return true;
    }
    void menuStarted(std::uint16_t menu) override { menus.push_back(menu); }
    std::string text_;
    std::vector<std::uint16_t> menus;
    std::size_t failAfter = static_cast<std::size_t>(-1);
};

// Builds a seed from its text description, writes its tree and returns the text, with the order in
// which menus were started in `menus` if asked for. Success of the write is expected here, so
// tests of a stopped write call writeMenuSpec themselves. The ASSERT macros need a function
// returning void, hence the EXPECT and the early return that keeps a null seed from being used.
std::string writeSeed(std::string_view description, std::vector<std::uint16_t>* menus = nullptr)
{
    std::string error;
    std::unique_ptr<mkmenu::OpenSeed> s = mkmenu::openSeedText(description, error);
    EXPECT_TRUE(s) << error;
    if (!s)
        return {};
    StringOutput out;
    EXPECT_EQ(writeMenuSpec(s->seed, out), WriteOutcome::written);
    if (menus)
        *menus = out.menus;
    return out.text_;
}

// The name's character is raised to upper case before the comparison and the hot key is not:
// "open" with 'O' needs no marker, while "Open" at 4 with 'n' compares 'N' with 'n' and gets
// "~~n". Positions past the end are clamped to it, so 5 and 200 both append. Position 0 gets "~~"
// even where the key equals the first letter, and an empty name stays empty whatever the key.
TEST(MenuSpecWriter, HotKeyMarkers)
{
    struct Case {
        const char* name;
        std::uint8_t pos;
        char key;
        const char* written;
    };
    const Case cases[] = {
        {"Open", 1, 'O', "Open"},      {"open", 1, 'O', "open"},
        {"Open", 3, 'E', "Op~en"},     {"Open", 1, 'X', "~~XOpen"},
        {"Open", 2, 'x', "O~~xpen"},   {"Open", 5, 'X', "Open~~X"},
        {"Open", 200, 'N', "Open~~N"}, {"Open", 0, 'O', "~~OOpen"},
        {"a1", 2, '1', "a~1"},         {"", 1, 'A', ""},
        {"Open", 4, 'n', "Ope~~nn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markHotKey(c.name, c.pos, static_cast<std::uint8_t>(c.key)), c.written)
            << c.name << " " << +c.pos;
}

TEST(MenuSpecWriter, Escapes)
{
    std::string all;
    std::string expected;
    // Builds the three-digit form by hand: 9 becomes "\009" and 31 becomes "\031". The 31 escapes
    // take 124 characters and the tail 11 more, so this text stays below the cut at 255.
    for (int c = 1; c <= 31; ++c) {
        all.push_back(static_cast<char>(c));
        expected += "\\0" + std::string(c < 10 ? "0" : "") + std::to_string(c);
    }
    all += "\"\xFF\\1\x7F";
    expected += "\\034\\255\\1\x7F"; // the backslash and 127 stay as they are
    EXPECT_EQ(escapeSpecText(all), expected);
    // A hundred quotes would take 400 characters. The cut counts written characters and not whole
    // escapes: 63 escapes fill 252, and the 64th is cut to "\03".
    EXPECT_EQ(escapeSpecText(std::string(100, '"')).size(), 255u);
    EXPECT_EQ(escapeSpecText("plain text"), "plain text");
}

// The expected lines rest on the defaults of PickEntry: hot key at position 1, Quit, and a
// description present. With 'N' as the key, "Name" therefore needs no marker.
TEST(MenuSpecWriter, PickLayout)
{
    PickEntry p;
    p.hotKeyChar = 'N';
    struct Case {
        std::uint16_t query;
        const char* sentence;
        const char* first;
    };
    // The query value is padded to five characters before the sentence: 7 gets four blanks and
    // 1234 gets one. 12345 fills the column and still gets one, or the sentence would run into the
    // number. A sentence with ';' just before its closing brace has an empty command and is
    // dropped, padding included.
    const Case cases[] = {
        {0, "{/ Basics;}", "  \"Name\"                      Quit  ?=0"},
        {7, "{/ G;C}", "  \"Name\"                      Quit  ?=7    {/ G;C}"},
        {42, "{/ G;C}", "  \"Name\"                      Quit  ?=42   {/ G;C}"},
        {123, "{/ G;C}", "  \"Name\"                      Quit  ?=123  {/ G;C}"},
        {1234, "{/ G;C}", "  \"Name\"                      Quit  ?=1234 {/ G;C}"},
        {12345, "{/ G;C}", "  \"Name\"                      Quit  ?=12345 {/ G;C}"},
        {12345, "{/ ;}", "  \"Name\"                      Quit  ?=12345"},
        {65535, "{/ Group;}", "  \"Name\"                      Quit  ?=65535"},
    };
    for (const Case& c : cases) {
        p.queryValue = c.query;
        // At depth 2 the description line starts with 2 + 5 = 7 blanks.
        EXPECT_EQ(pickLines(p, "Name", "Text", c.sentence, 2), lines({c.first, "       \"Text\""}))
            << c.query;
    }
}

// Tests both sides of the 25-character name column. One blank follows the closing quote in any
// case, and padding is added only below 25: a name of 24 gets two blanks, names of 25 and 26 get
// one, and the longer name pushes the rest of the line to the right.
TEST(MenuSpecWriter, NameColumnAndDescriptionKinds)
{
    PickEntry p;
    p.hotKeyChar = 'A';
    p.exitAction = ExitAction::Stay;
    const std::string n24(24, 'A'), n25(25, 'A'), n26(26, 'A');
    // An empty description that is present is written as "", which differs from having none. The
    // empty sentence is too short to be looked into and adds nothing.
    EXPECT_EQ(pickLines(p, n24, "", "", 1), lines({" \"" + n24 + "\"  Stay  ?=0", "      \"\""}));
    EXPECT_EQ(pickLines(p, n25, "", "", 1), lines({" \"" + n25 + "\" Stay  ?=0", "      \"\""}));
    p.exitAction = ExitAction::GoUp;
    p.hasDescription = false;
    EXPECT_EQ(pickLines(p, n26, "", "", 1), lines({" \"" + n26 + "\" GoUp  ?=0", "      DISPLAY-ONLY"}));
    p.statusOnly = true;
    EXPECT_EQ(pickLines(p, "A", "", "", 0),
              lines({"\"A\"                         GoUp  ?=0", "     STATUS-ONLY"}));
    // `statusOnly` is still set from the case before, so this shows that `hasDescription` is
    // tested first.
    p.hasDescription = true; // a description wins over status-only
    EXPECT_EQ(pickLines(p, "A", "x\"y", "", 0),
              lines({"\"A\"                         GoUp  ?=0", "     \"x\\034y\""}));
}

// A submenu comes straight after the two lines of the pick that leads to it, one blank deeper, and
// before the next pick of the outer menu. "Beta" has its key T at position 3 and becomes "Be~ta".
// Position 6 lies just past the five letters of "Gamma", so its Z is appended as "~~Z". Markers
// count towards the name column.
TEST(MenuSpecWriter, NestedTree)
{
    const std::string text = writeSeed(
        "sentence \"Group;Command\"\n"
        "tree 700\n"
        "menu\n"
        "pick \"Alpha\" desc \"first pick of the root\" sub 1\n"
        "menu\n"
        "pick \"Beta\" hot 3 \"T\" query 12 sentence \"Group;Command\" desc \"first pick of the submenu\"\n"
        "pick \"Gamma\" hot 6 \"Z\" stay\n");
    EXPECT_EQ(text, lines({
                        "(",
                        " \"Alpha\"                     Quit  ?=0",
                        "      \"first pick of the root\"",
                        " (",
                        "  \"Be~ta\"                     Quit  ?=12   {/ Group;Command}",
                        "       \"first pick of the submenu\"",
                        "  \"Gamma~~Z\"                  Stay  ?=0",
                        "       DISPLAY-ONLY",
                        " )",
                        ")",
                    }));
}

// `link` takes an index over all menus of the seed, where the one base menu comes first, while
// `sub` counts within the tree. So link 0 is the base menu, which the loaded pick no longer shows
// as a submenu, and link 1 is the root, which is still open when "Loop" is reached. Both picks are
// written without a menu below them.
TEST(MenuSpecWriter, DepthFirstOrderLinksAndCycles)
{
    std::vector<std::uint16_t> menus;
    const std::string text =
        writeSeed("sentence \"Edit;AB\"\n"
                  "sentence \"Edit;BA\"\n" // same hash: key + 1
                  "sentence \"Basics;\"\n"
                  "base\nmenu\npick \"Base pick\"\n"
                  "tree 700\n"
                  "menu\n"
                  "pick \"One\" sub 1 sentence \"Edit;BA\"\n"
                  "pick \"Two\" sub 3 sentence \"Basics;\"\n"
                  "pick \"Base\" link 0 sentence \"Edit;AB\"\n" // a link into the base menus
                  "menu\n"
                  "pick \"Deep\" sub 2 desc \"\"\n"
                  "menu\n"
                  "pick \"Loop\" link 1 status-only\n" // back to the root: not followed
                  "menu\n"
                  "pick \"Last\" goup\n",
                  &menus);
    EXPECT_EQ(text, lines({
                        "(",
                        " \"One\"                       Quit  ?=0    {/ Edit;BA}",
                        "      DISPLAY-ONLY",
                        " (",
                        "  \"Deep\"                      Quit  ?=0",
                        "       \"\"",
                        "  (",
                        "   \"Loop\"                      Quit  ?=0",
                        "        STATUS-ONLY",
                        "  )",
                        " )",
                        " \"Two\"                       Quit  ?=0",
                        "      DISPLAY-ONLY",
                        " (",
                        "  \"Last\"                      GoUp  ?=0",
                        "       DISPLAY-ONLY",
                        " )",
                        " \"Base\"                      Quit  ?=0    {/ Edit;AB}",
                        "      DISPLAY-ONLY",
                        ")",
                    }));
    // The root appears once: a link that is not followed does not start a menu either.
    EXPECT_EQ(menus, (std::vector<std::uint16_t>{0, 1, 2, 3}));
}

// The seed holds the raw characters, and the writer escapes them anew. The doubled backslash of
// the seed description is one character and is written as one, and 127 goes out raw. The name
// column counts the written form: the name takes 16 characters with its escapes, so 9 blanks of
// padding follow.
TEST(MenuSpecWriter, EscapedNamesAndDescriptionsFromTheSeed)
{
    const std::string text =
        writeSeed("tree 700\nmenu\n"
                  "pick \"Tab\\009Quote\\034\" desc \"back\\\\slash \\127 and \\255\"\n");
    EXPECT_EQ(text, lines({"(", " \"Tab\\009Quote\\034\"          Quit  ?=0",
                           "      \"back\\slash \x7F and \\255\"", ")"}));
}

// The base menu and tree 200 must leave no trace in the text. Link 0 points into the base menus
// and is not followed.
TEST(MenuSpecWriter, WithoutTree700TheFirstTreeIsWritten)
{
    const std::string text = writeSeed("base\nmenu\npick \"Base\"\n"
                                       "tree 100\nmenu\npick \"First\" sub 1\nmenu\npick \"Below\" link 0\n"
                                       "tree 200\nmenu\npick \"Second\"\n");
    EXPECT_EQ(text, lines({"(", " \"First\"                     Quit  ?=0", "      DISPLAY-ONLY", " (",
                           "  \"Below\"                     Quit  ?=0", "       DISPLAY-ONLY", " )", ")"}));
}

TEST(MenuSpecWriter, StopsAtTheFirstRefusedWrite)
{
    std::string error;
    auto s = mkmenu::openSeedText("tree 700\nmenu\npick \"a\"\npick \"b\"\npick \"c\"\n", error);
    ASSERT_TRUE(s) << error;
    StringOutput out;
    // The opening line is one write and both lines of a pick are another, so two writes cover "("
    // and pick "a". Pick "b" is refused, and not even the closing ")" may follow.
    out.failAfter = 2;
    EXPECT_EQ(writeMenuSpec(s->seed, out), WriteOutcome::outputRefused);
    EXPECT_EQ(out.text_, lines({"(", " \"a\"                         Quit  ?=0", "      DISPLAY-ONLY"}));
}

// A tree of `menus` menus in which menu k's first picks lead to menus 16k+1, 16k+2, ... and
// menu k has picks(k) picks (at least as many as it has submenus), as a seed description and
// as a MenuSpec text of our own layout (not the writer's).
struct TreeCase {
    std::string description;
    std::string text;
};

using SubmenuOf = std::function<std::optional<unsigned>(unsigned k, unsigned j)>;

// Makes both forms of one tree from the same callbacks, so that reader and writer are tested on
// equal content. Pick j of menu k leads to menu 16k + j + 1 while that is below `menus`: menu 0
// leads to 1 to 16, menu 1 to 17 to 32. `picks` must not exceed 16, or two menus would claim the
// same submenu. `extraLink` is asked just for picks that this rule leaves without one, and must
// not lead back to a menu above, or `textOf` would not end.
TreeCase broadTree(unsigned menus, const std::function<unsigned(unsigned)>& picks,
                   const std::function<std::string(unsigned, unsigned)>& name, const std::string& description,
                   SubmenuOf extraLink = {})
{
    const auto sub = [&](unsigned k, unsigned j) -> std::optional<unsigned> {
        if (16 * k + j + 1 < menus)
            return 16 * k + j + 1;
        return extraLink ? extraLink(k, j) : std::nullopt;
    };
    TreeCase c{"tree 700\n", ""};
    // A std::function and not `auto`, because the lambda calls itself by name. It writes a submenu
    // out in full wherever a pick leads to it, so a menu reached twice appears twice in the text
    // but once in the description.
    const std::function<void(unsigned)> textOf = [&](unsigned k) {
        c.text += "(\r\n";
        for (unsigned j = 0; j < picks(k); ++j) {
            c.text += "\"" + name(k, j) + "\"\r\n" +
                      (description.empty() ? "DISPLAY-ONLY" : "\"" + description + "\"") + "\r\n";
            if (const std::optional<unsigned> m = sub(k, j))
                textOf(*m);
        }
        c.text += ")\r\n";
    };
    for (unsigned k = 0; k < menus; ++k) {
        c.description += "menu\n";
        for (unsigned j = 0; j < picks(k); ++j) {
            c.description += "pick \"" + name(k, j) + "\"";
            if (!description.empty())
                c.description += " desc \"" + description + "\"";
            if (const std::optional<unsigned> m = sub(k, j))
                c.description += " sub " + std::to_string(*m);
            c.description += "\n";
        }
    }
    textOf(0);
    return c;
}

// Gives just the reader's verdict. The callback answers 1 to whatever it is asked, as the
// resulting keys play no part here.
MenuSpecReader::Outcome readBack(const std::string& text)
{
    MenuSpecReader reader(asBytes(text), [](std::string_view, std::string_view) { return std::uint16_t{1}; }, 1);
    return reader.readTree();
}

// The writer stops exactly where the reader would refuse the tree: the writer's text of a tree
// at the limit reads back, and a tree one past it is refused by both.
void expectSameLimit(const TreeCase& within, const TreeCase& past)
{
    // These two checks do not involve the writer: they prove that the pair really lies on either
    // side of the reader's limit. Without them a badly built pair could make the later checks
    // meaningless.
    ASSERT_EQ(readBack(within.text), MenuSpecReader::Outcome::Parsed);
    ASSERT_EQ(readBack(past.text), MenuSpecReader::Outcome::Failed);
    std::string error;
    auto a = mkmenu::openSeedText(within.description, error);
    ASSERT_TRUE(a) << error;
    StringOutput whole;
    EXPECT_EQ(writeMenuSpec(a->seed, whole), WriteOutcome::written);
    EXPECT_EQ(readBack(whole.text_), MenuSpecReader::Outcome::Parsed);
    auto b = mkmenu::openSeedText(past.description, error);
    ASSERT_TRUE(b) << error;
    StringOutput stopped;
    EXPECT_EQ(writeMenuSpec(b->seed, stopped), WriteOutcome::tooComplex);
    // The stopped text may be a little longer than the whole one, but not by more than 4096
    // characters, which shows that the writer gave up near the limit.
    EXPECT_LT(stopped.text_.size(), whole.text_.size() + 4096);
}

// The "p" keeps the two numbers apart: without it, menu 1 pick 11 and menu 11 pick 1 would both be
// "M111".
std::string shortName(unsigned k, unsigned j) { return "M" + std::to_string(k) + "p" + std::to_string(j); }

TEST(MenuSpecWriter, StopsAtTheReadersMenuLimit)
{
    // One pick per submenu, and one for a menu without any.
    const auto picks = [](unsigned menus) {
        // Counts the menus left for menu k to lead to. With 251 menus, menu 15 has 251 - 240 - 1 =
        // 10 picks, and menu 16 has no submenu and gets one. The comparison comes before the
        // subtraction because the numbers are unsigned and would wrap.
        return [menus](unsigned k) { return std::clamp<unsigned>(menus > 16 * k + 1 ? menus - 16 * k - 1 : 0, 1, 16); };
    };
    // The tree of 251 menus has 250 picks that lead to submenus and 235 in menus without any, 485
    // in all, so the pick limit of 2340 is far off and the menu limit decides.
    expectSameLimit(broadTree(251, picks(251), shortName, ""), broadTree(252, picks(252), shortName, ""));
}

TEST(MenuSpecWriter, StopsAtTheReadersPickLimit)
{
    // 146 menus of 16 picks and one of 4: 2340 picks. A seed cannot hold more (its pick area
    // is 16-bit), but a menu reached twice is written twice: 145 menus of 16 picks, one of 15
    // and one of 3 reached from two picks give 2341.
    const auto within = [](unsigned k) { return std::min(16u, 2340 - 16 * k); };
    const auto past = [](unsigned k) { return k < 145 ? 16u : k == 145 ? 15u : 3u; };
    // Picks 0 and 1 of menu 9 lead to 145 and 146. Pick 2 would lead to 147, which does not exist,
    // so it is free to lead to 146 again. That menu is closed by then, so the writer does not take
    // it for a cycle.
    const auto twice = [](unsigned k, unsigned j) { return k == 9 && j == 2 ? std::optional(146u) : std::nullopt; };
    expectSameLimit(broadTree(147, within, shortName, "x"), broadTree(147, past, shortName, "x", twice));
}

TEST(MenuSpecWriter, StopsWhereTheReadersStringPoolIsFull)
{
    // Long names and descriptions fill the pool long before the menu or pick limit: the first
    // tree the reader refuses (found with the reader) is the first the writer stops at.
    const std::string description(150, 'd');
    const auto name = [](unsigned k, unsigned j) { return shortName(k, j) + std::string(140, 'n'); };
    // Rounds the menu count up and leaves the remainder to the last menu: 17 picks make two menus,
    // of 16 and 1.
    const auto tree = [&](unsigned total) {
        return broadTree((total + 15) / 16, [total](unsigned k) { return std::min(16u, total - 16 * k); }, name,
                         description);
    };
    unsigned low = 16, high = 2340;  // the reader takes `low` picks and refuses `high`
    // Halves the gap while keeping that rule, until the two totals differ by one pick. The
    // starting ends are assumed, not tested; expectSameLimit checks the final pair.
    while (high - low > 1) {
        const unsigned mid = (low + high) / 2;
        (readBack(tree(mid).text) == MenuSpecReader::Outcome::Parsed ? low : high) = mid;
    }
    // Fewer than 1000 picks also means at most 63 menus, so neither of the other two limits can be
    // what stopped the reader.
    EXPECT_LT(high, 1000u);
    expectSameLimit(tree(low), tree(high));
}

} // namespace
} // namespace karsel::menutool
