// The MenuSpec reader over inline texts: the parsed table, hot keys, line ends, and every
// error with its full report.
#include "menutool/MenuSpecReader.h"

#include <gtest/gtest.h>

#include <map>

#include "menutool/TextBlock.h"

namespace karsel::menutool {
namespace {

constexpr std::uint16_t kBasicsKey = 0x0040;

// A stand-in sentence table: group;command in upper case to key.
std::uint16_t lookupSentence(std::string_view group, std::string_view command)
{
    static const std::map<std::string, std::uint16_t> table = {
        {"BASICS;", kBasicsKey}, {"FILE;OPEN", 0x1230}, {"FILE;SAVE", 0x1238}, {"RANGE;", 0x0500}};
    std::string name = std::string(group) + ";" + std::string(command);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto it = table.find(name);
    return it == table.end() ? kNone : it->second;
}

struct Parsed {
    std::unique_ptr<MenuSpecReader> reader;
    MenuSpecReader::Outcome outcome;
    std::vector<unsigned> progress;

    const PickEntry& pick(unsigned menu, unsigned index) const { return reader->menus()[menu].picks[index]; }
    std::string text(std::uint16_t handle) const { return decompressText(reader->pool().fetch(handle)); }
};

Parsed parse(std::string_view text)
{
    Parsed p;
    p.reader = std::make_unique<MenuSpecReader>(asBytes(text), lookupSentence, kBasicsKey,
                                                [&p](unsigned n) { p.progress.push_back(n); });
    p.outcome = p.reader->readTree();
    return p;
}

// The report the reader gives: the history (padded to ten lines), an empty line, the line
// number and the message field with its detail.
std::string report(std::vector<std::string> history, unsigned line, std::string_view message,
                   std::string_view detail = {})
{
    std::string r;
    for (std::size_t i = history.size(); i < 10; ++i) r += "\r\n";
    for (const std::string& h : history) r += h + "\r\n";
    r += "\r\n***** ERROR *****   Line# " + std::to_string(line) + "\r\n";
    std::string field(message);
    field.resize(63, ' ');
    return r + field + std::string(detail) + "\r\n";
}

// The last two lines of a report: the line number and the message field.
std::string ending(unsigned line, std::string_view message)
{
    std::string field(message);
    field.resize(63, ' ');
    return "***** ERROR *****   Line# " + std::to_string(line) + "\r\n" + field + "\r\n";
}

bool endsWith(const std::string& s, const std::string& tail) { return s.ends_with(tail); }

TEST(MenuSpecReader, ReadsATree)
{
    const std::string text =
        "any words \"and 'quotes before the tree\r\n"
        "(\r\n"
        " \"~Alpha\"  Quit ?=0\r\n"
        "      \"first pick of the root\"\r\n"
        " (\r\n"
        "  \"Be~ta\"   STAY  ?=12   {/ File;Open}\r\n"
        "       'first \"pick\" of the submenu'\r\n"
        "  \"Gamma~~z\"   goup\tQUIT ?=+77x\r\n"
        "       DISPLAY-ONLY ;a ;comment\r\n"
        " )\r\n"
        " \"Delta\" status-only ?=70000 {/ range}\r\n"
        ")\r\n"
        "junk after the root ( ) is never read \"\r\n";
    const Parsed p = parse(text);
    ASSERT_EQ(p.outcome, MenuSpecReader::Outcome::Parsed) << p.reader->report();
    EXPECT_TRUE(p.reader->report().empty());
    EXPECT_EQ(p.reader->menuCount(), 2u);
    EXPECT_EQ(p.progress, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(p.reader->lineNumber(), 12u);

    ASSERT_EQ(p.reader->menus()[0].pickCount, 2);
    const PickEntry& alpha = p.pick(0, 0);
    EXPECT_EQ(p.text(alpha.name), "Alpha");
    EXPECT_EQ(p.text(alpha.description), "first pick of the root");
    EXPECT_EQ(alpha.hotKeyPos, 1);
    EXPECT_EQ(alpha.hotKeyChar, 'A');
    EXPECT_EQ(alpha.exitAction, ExitAction::Quit);
    EXPECT_EQ(alpha.sentenceKey, kBasicsKey);
    EXPECT_TRUE(alpha.hasDescription);
    EXPECT_EQ(alpha.submenu, 1);

    const PickEntry& delta = p.pick(0, 1);
    EXPECT_FALSE(delta.hasDescription);
    EXPECT_TRUE(delta.statusOnly);
    EXPECT_EQ(delta.queryValue, 0);  // above 65535
    EXPECT_EQ(delta.sentenceKey, 0x0500);
    EXPECT_EQ(delta.submenu, kNone);

    ASSERT_EQ(p.reader->menus()[1].pickCount, 2);
    const PickEntry& beta = p.pick(1, 0);
    EXPECT_EQ(p.text(beta.name), "Beta");
    EXPECT_EQ(beta.hotKeyPos, 3);
    EXPECT_EQ(beta.hotKeyChar, 'T');
    EXPECT_EQ(beta.exitAction, ExitAction::Stay);
    EXPECT_EQ(beta.queryValue, 12);
    EXPECT_EQ(beta.sentenceKey, 0x1230);
    EXPECT_EQ(p.text(beta.description), "first \"pick\" of the submenu");
    const PickEntry& gamma = p.pick(1, 1);
    EXPECT_EQ(p.text(gamma.name), "Gamma");
    EXPECT_EQ(gamma.hotKeyPos, 6);
    EXPECT_EQ(gamma.hotKeyChar, 'z');
    EXPECT_EQ(gamma.exitAction, ExitAction::Quit);  // the last one given wins
    EXPECT_EQ(gamma.queryValue, 77);
    EXPECT_FALSE(gamma.hasDescription);
    EXPECT_FALSE(gamma.statusOnly);
}

TEST(MenuSpecReader, HotKeyMarkers)
{
    struct Case {
        std::string_view quoted;
        std::string_view name;
        int position;
        char key;
    };
    const Case cases[] = {
        {"\"~Open\"", "Open", 1, 'O'},   {"\"Op~en\"", "Open", 3, 'E'},   {"\"Open~~x\"", "Open", 5, 'x'},
        {"\"~a~b\"", "ab", 2, 'B'},      {"\"Name~~X\"", "Name", 5, 'X'}, {"\"open\"", "open", 1, 'O'},
        {"\"\"", "", 1, 0},              {"\"ab~\"", "ab~", 1, 'A'},      {"\"ab~~\"", "ab~~", 1, 'A'},
        {"\"~~~X\"", "X", 1, '~'},       {"\"\\065~b\"", "Ab", 5, 'B'},  // escapes count as written
        {"\"a\tb\"", "a b", 1, 'A'},     // tabs become blanks
    };
    for (const Case& c : cases) {
        const std::string text = "( " + std::string(c.quoted) + " )";
        const Parsed p = parse(text);
        ASSERT_EQ(p.outcome, MenuSpecReader::Outcome::Parsed) << c.quoted << p.reader->report();
        const PickEntry& pick = p.pick(0, 0);
        EXPECT_EQ(p.text(pick.name), c.name) << c.quoted;
        EXPECT_EQ(pick.hotKeyPos, c.position) << c.quoted;
        EXPECT_EQ(pick.hotKeyChar, static_cast<Byte>(c.key)) << c.quoted;
    }
}

TEST(MenuSpecReader, LinesEndAtCarriageReturns)
{
    // CR LF, a lone CR and LF CR all end a line at the CR; the LF is skipped wherever it stands.
    const std::string lines[] = {"(", " \"One\"", "  \"its\n text\"", " \"Two\" ?=5", ")"};
    std::string results[3];
    const std::string_view ends[] = {"\r\n", "\r", "\n\r"};
    for (int e = 0; e < 3; ++e) {
        std::string text;
        for (const std::string& l : lines) text += l + std::string(ends[e]);
        text += "(";  // never read
        const Parsed p = parse(text);
        ASSERT_EQ(p.outcome, MenuSpecReader::Outcome::Parsed) << e;
        EXPECT_EQ(p.reader->lineNumber(), 5u) << e;
        EXPECT_EQ(p.reader->menus()[0].pickCount, 2) << e;
        results[e] = p.text(p.pick(0, 0).description) + "/" + std::to_string(p.pick(0, 1).queryValue);
    }
    EXPECT_EQ(results[0], "its text/5");
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);

    // LF line ends alone make one line: its first word is ("A") and there is no "(" word, or
    // the words run together so that the last one is BOGUS).
    EXPECT_EQ(parse("(\n\"A\"\n)\n").outcome, MenuSpecReader::Outcome::NoTree);
    const Parsed joined = parse("(\n  \"A\"\n  BOGUS\n)\n");
    ASSERT_EQ(joined.outcome, MenuSpecReader::Outcome::Failed);
    EXPECT_EQ(joined.reader->report(), report({"(  \"A\"  BOGUS)"}, 1, "Unexpected:", "BOGUS)"));

    // The last line need not end, and a Ctrl-Z ends the text.
    EXPECT_EQ(parse("(\r\n\"x\"\r\n)").outcome, MenuSpecReader::Outcome::Parsed);
    const Parsed cut = parse("(\r\n\"x\"\r\n\x1a)\r\n");
    EXPECT_EQ(cut.outcome, MenuSpecReader::Outcome::Failed);
    EXPECT_EQ(cut.reader->report(), report({"(", "\"x\""}, 2, "Unexpected end of file"));
}

TEST(MenuSpecReader, NoTreeIsNotAnError)
{
    // Only a word that is exactly "(" opens the tree; quotes before it may be unbalanced.
    for (std::string_view text : {"", "\r\n\r\n", "no menu here \"(\" '(' (x", "((( ((\r\n", "\"( unbalanced\r\n"}) {
        const Parsed p = parse(text);
        EXPECT_EQ(p.outcome, MenuSpecReader::Outcome::NoTree) << text;
        EXPECT_TRUE(p.reader->report().empty());
    }
    EXPECT_EQ(parse("'unbalanced \"\r\n ( \"a\" )").outcome, MenuSpecReader::Outcome::Parsed);
}

TEST(MenuSpecReader, ErrorsAndTheirReports)
{
    struct Case {
        std::string_view text;
        unsigned line;
        std::string_view message;
        std::string_view detail;
    };
    const Case cases[] = {
        {"(\r\n\"a\"\r\n", 2, "Unexpected end of file", ""},
        {"(\r\n)", 2, "Must have at least one pick per menu", ""},
        {"( \"a\" ( ) )", 1, "Must have at least one pick per menu", ""},
        {"(\r\nSTAY \"a\" )", 2, "No pick defined for this menu yet", ""},
        {"( ( \"a\" ) )", 1, "No pick defined for this menu yet", ""},
        {"( ?=3 \"a\" )", 1, "No pick defined for this menu yet", ""},
        {"( {/ File;Open} \"a\" )", 1, "No pick defined for this menu yet", ""},
        {"( \"a\" \"text\" DISPLAY-ONLY )", 1, "Next pick not yet given", ""},
        {"( \"a\" status-only STATUS-ONLY )", 1, "Next pick not yet given", ""},
        {"( \"a\" {/ File;Close} )", 1, "Unknown Macro Sentence: {/", "File;Close}"},
        {"( \"a\" {/ basics}", 1, "Unexpected end of file", ""},
        {"( \"a\" {/", 1, "Unexpected:", "{/"},
        {"( \"a\" ;note here )", 1, "Unexpected:", "HERE"},
        {"( \"a\" ?= )", 1, "Unexpected:", "?="},
        {"( \"a\" (x )", 1, "Unexpected:", "(X"},
        {"( \"a\" quit. )", 1, "Unexpected:", "QUIT."},
        {"( \"a\"\r\n  ) )", 2, "", ""},  // fine: the text after the root is not read
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        if (c.message.empty()) {
            EXPECT_EQ(p.outcome, MenuSpecReader::Outcome::Parsed) << c.text;
            continue;
        }
        ASSERT_EQ(p.outcome, MenuSpecReader::Outcome::Failed) << c.text;
        std::vector<std::string> history;
        std::string_view rest = c.text;
        while (!rest.empty()) {
            const std::size_t end = rest.find("\r\n");
            history.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        }
        EXPECT_EQ(p.reader->report(), report(history, c.line, c.message, c.detail)) << c.text;
    }
}

TEST(MenuSpecReader, ReportLayout)
{
    // An error in the third line: seven empty lines, then the three lines as read.
    const Parsed third = parse("(\r\n \"a\"\r\n\t ;ok here\r\n");
    ASSERT_EQ(third.outcome, MenuSpecReader::Outcome::Failed);
    EXPECT_EQ(third.reader->report(), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n(\r\n \"a\"\r\n\t ;ok here\r\n"
                                      "\r\n***** ERROR *****   Line# 3\r\n"
                                      "Unexpected:                                                    HERE\r\n");
    // The word after "Unknown Macro Sentence: {/" starts in column 64.
    const Parsed unknown = parse("( \"a\" {/ Nothing;Here}");
    const std::string& r = unknown.reader->report();
    const std::size_t last = r.rfind("Unknown");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(r.substr(last + 63), "Nothing;Here}\r\n");

    // Twelve lines: only the last ten are shown, each cut to 79 characters.
    std::string text = "(\r\n";
    for (int i = 0; i < 10; ++i) text += " \"pick" + std::to_string(i) + std::string(90, ' ') + "x\"\r\n";
    const Parsed many = parse(text + "\"over\" bogus");
    ASSERT_EQ(many.outcome, MenuSpecReader::Outcome::Failed);
    std::vector<std::string> history;
    for (int i = 1; i < 10; ++i)
        history.push_back((" \"pick" + std::to_string(i) + std::string(90, ' ')).substr(0, 79));
    history.push_back("\"over\" bogus");
    EXPECT_EQ(many.reader->report(), report(history, 12, "Unexpected:", "BOGUS"));
}

TEST(MenuSpecReader, LongLinesLoseTheirEnd)
{
    // A 300-character line: characters 256 to 300 are dropped without a message.
    std::string name(300, 'n');
    name[0] = '"';
    const std::string text = "(\r\n" + name + "\r\n)\r\n";
    const Parsed p = parse(text);
    ASSERT_EQ(p.outcome, MenuSpecReader::Outcome::Parsed) << p.reader->report();
    EXPECT_EQ(p.text(p.pick(0, 0).name), std::string(254, 'n'));

    const Parsed lost = parse("( \"a\"" + std::string(250, ' ') + ")\r\n)");
    EXPECT_EQ(lost.outcome, MenuSpecReader::Outcome::Parsed);
    EXPECT_EQ(lost.reader->lineNumber(), 2u);  // the first ")" lay past column 255
}

TEST(MenuSpecReader, Limits)
{
    // A 17th pick.
    std::string text = "(";
    for (int i = 0; i < 17; ++i) text += " \"p\" DISPLAY-ONLY\r\n";
    Parsed p = parse(text + " )");
    EXPECT_TRUE(endsWith(p.reader->report(), ending(17, "Too many picks.  No more than 16 per menu allowed")))
        << p.reader->report();

    // The 252nd menu (the root and the first submenu share line 1).
    text = "( \"root\"";
    for (int i = 0; i < 251; ++i) text += " ( \"m\"\r\n";
    
    p = parse(text);
    EXPECT_EQ(p.progress.size(), 252u);
    EXPECT_TRUE(endsWith(p.reader->report(), ending(251, "OUT OF MEMORY,  Menu too complex"))) << p.reader->report();

    // 251 menus are fine; a submenu given twice still counts.
    text = "( \"root\" ( \"first\" ) ( \"second\" ) DISPLAY-ONLY \"p\" \"its text\"\r\n";
    for (int i = 0; i < 248; ++i) text += " ( \"m\"\r\n";
    for (int i = 0; i < 248; ++i) text += ")\r\n";
    p = parse(text + " )");
    ASSERT_EQ(p.outcome, MenuSpecReader::Outcome::Parsed) << p.reader->report();
    EXPECT_EQ(p.reader->menuCount(), 251u);
    EXPECT_EQ(p.pick(0, 1).submenu, 3);
    EXPECT_EQ(p.pick(0, 0).submenu, 2);  // the second wins
    EXPECT_EQ(p.text(p.pick(1, 0).name), "first");
    EXPECT_EQ(p.text(p.pick(0, 0).description), "");
    EXPECT_EQ(p.text(p.pick(0, 1).description), "its text");

    // More than 2340 picks in all: a chain of 147 menus of 16 picks, each below the last pick
    // of the one before.
    text.clear();
    for (int m = 0; m < 147; ++m) {
        text += "(\r\n";
        for (int i = 0; i < 16; ++i) text += " \"q\" DISPLAY-ONLY\r\n";
    }
    p = parse(text);
    EXPECT_EQ(p.reader->menuCount(), 147u);
    // The 2341st pick is the 5th of the last menu.
    EXPECT_TRUE(endsWith(p.reader->report(), ending(146 * 17 + 1 + 5, "OUT OF MEMORY,  Menu too complex")));

    // A pool that runs out: 254 names of 255 stored bytes each.
    text = "(";
    for (int m = 0; m < 16; ++m) {
        text += " \"m\" (";
        for (int i = 0; i < 16; ++i) text += " \"" + std::string(200, 'Q') + "\"\r\n";
        text += " )";
    }
    p = parse(text + " )");
    EXPECT_EQ(p.outcome, MenuSpecReader::Outcome::Failed);
    EXPECT_NE(p.reader->report().find("OUT OF MEMORY,  Menu too complex"), std::string::npos);
}

}  // namespace
}  // namespace karsel::menutool
