// Command tail words, the switch finder with and without KARGS, string fields and the
// second, independent tail of the utility module.
#include "common/CmdLine.h"

#include <gtest/gtest.h>

#include "common/Tokens.h"
#include "common/Utility.h"

namespace karsel::common {
namespace {

TEST(CmdLine, ArgumentsByPosition)
{
    CommandTail tail;
    String w(8);
    tail.Argument(1, w);
    EXPECT_TRUE(w.empty());  // blank until captured
    tail.CaptureText("  seed.mu   spec.txt\ttab -87 averyverylongword x");
    String t(20);
    tail.Argument(2, t);
    EXPECT_EQ(t, "spec.txt\ttab");  // tabs do not separate words
    struct Case {
        std::size_t n;
        const char* word;
    };
    const Case cases[] = {{1, "seed.mu"}, {3, "-87"}, {4, "averyver"}, {5, "x"}, {6, ""}, {0, ""}};
    for (const Case& c : cases) {
        tail.Argument(c.n, w);
        EXPECT_EQ(w, c.word) << c.n;  // a cut word does not spill into the next one
    }

    tail.CaptureText(std::string(200, 'a'));
    EXPECT_EQ(tail.text().size(), 126u);
}

TEST(CmdLine, RefusedArgumentsTable)
{
    const std::string w64(64, 'n');
    const std::string w65(65, 'n');
    const std::string w60(60, 'm');
    struct Case {
        std::string tail;
        std::size_t used;
        std::size_t position;  // 0 with reason: only ignored words are cut; npos: nothing refused
        std::string word;
        const char* reason;
    };
    constexpr std::size_t kNone = std::string::npos;
    const char* const name = "Name too long: at most 64 characters";
    const char* const tail = "Command line too long: at most 126 characters";
    const Case cases[] = {
        {"", 3, kNone, "", ""},
        {"a " + w64 + " c", 3, kNone, "", ""},
        {"a " + w65 + " c", 3, 2, w65, name},
        {"a b " + w65, 2, kNone, "", ""},  // a word the program ignores may be long
        {w60 + " " + w60 + " " + "xyz12", 3, 3, "xyz12", tail},  // ends at 127: cut
        {w60 + " " + w60 + " " + "xyz1", 3, kNone, "", ""},      // ends at 126: whole
        {w60 + " " + w60 + " " + "xyz12", 2, 0, "", tail},       // the cut word is ignored
        {"a " + std::string(200, 'p'), 2, 2, std::string(200, 'p'), tail},  // the tail's limit first
        {"  " + w65 + "   b", 1, 1, w65, name},
    };
    for (const Case& c : cases) {
        const std::optional<RefusedWord> r = RefusedArgument(c.tail, c.used, 64);
        if (c.position == kNone) {
            EXPECT_FALSE(r) << c.tail;
            continue;
        }
        ASSERT_TRUE(r) << c.tail;
        EXPECT_EQ(r->position, c.position) << c.tail;
        EXPECT_EQ(r->word, c.word) << c.tail;
        EXPECT_EQ(r->reason, c.reason) << c.tail;
    }
    EXPECT_EQ(TailWord("  one  two ", 2), "two");
    EXPECT_EQ(TailWord("one", 2), "");
}

TEST(CmdLine, FindSwitchTable)
{
    struct Case {
        const char* kargs;
        const char* tail;
        SwitchKind kind;
        const char* found;  // nullptr: not found
    };
    const Case cases[] = {
        {"", "first second", SwitchKind::first, "FIRST"},
        {"", "first second", SwitchKind::second, "SECOND"},
        {"", "-87 first", SwitchKind::first, "FIRST"},  // -87 is not counted
        {"", "/i name /e", SwitchKind::e, "/E"},
        {"", "/x /i", SwitchKind::i, "/I"},
        {"", "/ a", SwitchKind::first, "A"},  // a lone "/" is no positional word
        {"/D", "/d", SwitchKind::d, "/D"},
        {"/I  /E", "", SwitchKind::e, nullptr},  // the empty field ends the KARGS pass
        {"/I  /E", "/e", SwitchKind::e, "/E"},
        {"envword", "tailword", SwitchKind::first, "ENVWORD"},
        {"envword", "tailword", SwitchKind::second, nullptr},  // the counter restarts for the tail
        {"/O", "", SwitchKind::o, nullptr},  // /O and /V only on the command line
        {"/v", "/v", SwitchKind::v, "/V"},
        {"", "", SwitchKind::a, nullptr},
        {"", "x /a", SwitchKind::a, "/A"},
    };
    for (const Case& c : cases) {
        CommandTail tail;
        tail.CaptureText(c.tail);
        String found;
        const bool ok = tail.FindSwitchWith(String(c.kargs), c.kind, found);
        EXPECT_EQ(ok, c.found != nullptr) << c.kargs << " | " << c.tail;
        if (c.found != nullptr) {
            EXPECT_EQ(found, c.found) << c.kargs << " | " << c.tail;
        }
    }
}

TEST(CmdLine, FieldsTable)
{
    struct Case {
        const char* s;
        std::size_t n;
        bool exists;
        const char* field;
    };
    const Case cases[] = {
        {"a,b,,c", 0, true, "a"}, {"a,b,,c", 2, true, ""}, {"a,b,,c", 3, true, "c"}, {"a,b,,c", 4, false, ""},
        {"", 0, true, ""},        {"", 1, false, ""},      {",", 1, true, ""},       {"abcdef", 0, true, "abcd"},
    };
    for (const Case& c : cases) {
        String f(4);
        EXPECT_EQ(Field(String(c.s), ',', c.n, f), c.exists) << c.s << " " << c.n;
        EXPECT_EQ(f, c.field) << c.s << " " << c.n;
    }
}

TEST(CmdLine, UtilityKeepsItsOwnTailAndClamps)
{
    CmdLine().CaptureText("one two");
    UtilityTail().CaptureText("three");
    String w;
    CmdLine().Argument(1, w);
    EXPECT_EQ(w, "one");
    UtilityTail().Argument(1, w);
    EXPECT_EQ(w, "three");

    int x = 5;
    Clamp(x, 1, 3);
    EXPECT_EQ(x, 3);
    x = -2;
    Clamp(x, 1, 3);
    EXPECT_EQ(x, 1);
    x = 2;
    Clamp(x, 1, 3);
    EXPECT_EQ(x, 2);
}

}  // namespace
}  // namespace karsel::common
