// Parser of the seed description: one statement per line, words and quoted strings.
#include "tools/mkmenu/MenuDescription.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace karsel::mkmenu {
namespace {

// Turns description text into a MenuDescription line by line and stops at the first error.
// parseDescription cuts the lines, tokenize splits each into tokens, and a LineParser made for
// that line picks a handler by the first word. What must last between lines, the description and
// the pointer to the current tree, lives in parseDescription. Handlers write straight into the
// description, so a failed line can leave it half changed; it is then dropped and only the error
// is returned.
struct Token {
    std::string text;
    // Keeps "12" apart from 12: parseNumber refuses a quoted token, and string() refuses an
    // unquoted one.
    bool quoted = false;
};

// Splits a line into words and double-quoted strings; "#" outside quotes starts a comment.
// In quoted strings \NNN (three decimal digits) is that code, \\ a backslash, \" a quote.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    error = "unterminated string";
                    return false;
                }
                const char d = line[i];
                if (d == '"') {
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) {
                    t.text.push_back(line[i + 1]);
                    i += 2;
                } else if (d == '\\' && i + 3 < line.size() &&
                           std::isdigit(static_cast<unsigned char>(line[i + 1])) &&
                           std::isdigit(static_cast<unsigned char>(line[i + 2])) &&
                           std::isdigit(static_cast<unsigned char>(line[i + 3]))) {
                    // Three digits can reach 999 but a byte ends at 255: \065 gives the letter A,
                    // \256 is an error.
                    const int code =
                        (line[i + 1] - '0') * 100 + (line[i + 2] - '0') * 10 + (line[i + 3] - '0');
                    if (code > 255) {
                        error = "escape above \\255";
                        return false;
                    }
                    t.text.push_back(static_cast<char>(code));
                    i += 4;
                } else {
                    // A backslash that starts no known escape also lands here and stays as it is,
                    // so \x gives two characters.
                    t.text.push_back(d);
                    ++i;
                }
            }
            out.push_back(std::move(t));
        } else {
            std::size_t j = i;
            // A word ends only at a blank, so a # or a quote inside it belongs to it: ab#c is one
            // word.
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                ++j;
            out.push_back({std::string(line.substr(i, j - i)), false});
            i = j;
        }
    }
    return true;
}

// Takes decimal, or hex after 0x, and only if the whole word is used up and the result is at most
// limit: 12x and -1 both fail. On failure value is left alone.
bool parseNumber(const Token& t, std::uint32_t limit, std::uint32_t& value)
{
    if (t.quoted || t.text.empty())
        return false;
    std::string_view s = t.text;
    int base = 10;
    // A bare 0x is too short for the prefix, is read as decimal and fails at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size() || v > limit)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Reads the statements of one line into the description being built.
class LineParser {
  public:
    LineParser(MenuDescription& d, TreeDesc*& tree, std::vector<Token> tokens, int line)
        : d_(d), tree_(tree), t_(std::move(tokens)), line_(line)
    {
    }

    // Needs at least one token, since it looks at t_[0] at once; parseDescription skips lines
    // without any.
    bool parse(std::string& error)
    {
        const std::string& w = t_[0].text;
        bool ok = false;
        if (t_[0].quoted)
            ok = fail("a statement starts with a word");
        else if (w == "kind")
            ok = number(1, 0xFFFF, d_.kind) && done(2);
        else if (w == "chartable")
            ok = charTable();
        else if (w == "defaults")
            ok = defaultsSize();
        else if (w == "defaults-byte")
            ok = defaultsByte();
        else if (w == "upper")
            ok = upper();
        else if (w == "omit")
            ok = omit();
        else if (w == "resource")
            ok = resource();
        else if (w == "extra")
            ok = string(1, d_.extraStrings.emplace_back()) && done(2);
        else if (w == "sentence")
            ok = sentence();
        else if (w == "base")
            ok = startTree(d_.base) && done(1);
        else if (w == "tree")
            ok = tree();
        else if (w == "menu")
            ok = menu();
        else if (w == "pick")
            ok = pick();
        else
            ok = fail("unknown statement " + w);
        if (!ok)
            error = "line " + std::to_string(line_) + ": " + error_;
        return ok;
    }

  private:
    // Returning false lets a check record its message and fail in one expression.
    bool fail(std::string message)
    {
        error_ = std::move(message);
        return false;
    }
    // i must be at least 1, because the message names the token before the missing one.
    bool have(std::size_t i)
    {
        if (i < t_.size())
            return true;
        return fail("missing value after " + t_[i - 1].text);
    }
    // n is how many tokens the statement has used. For "kind 1 2", done(2) finds a third token and
    // reports "unexpected 2".
    bool done(std::size_t n) { return n >= t_.size() || fail("unexpected " + t_[n].text); }

    // limit has to fit T, because the cast would silently cut a larger value.
    template <class T> bool number(std::size_t i, std::uint32_t limit, T& out)
    {
        std::uint32_t v = 0;
        if (!have(i))
            return false;
        if (!parseNumber(t_[i], limit, v))
            return fail("bad number " + t_[i].text);
        out = static_cast<T>(v);
        return true;
    }
    // A character: a number, or a quoted string of one character.
    bool character(std::size_t i, Byte& out)
    {
        if (!have(i))
            return false;
        // A quoted digit is the character itself: "5" gives 53, while a plain 5 gives 5.
        if (t_[i].quoted) {
            if (t_[i].text.size() != 1)
                return fail("a character is one character");
            out = static_cast<Byte>(t_[i].text[0]);
            return true;
        }
        return number(i, 255, out);
    }
    bool string(std::size_t i, std::string& out)
    {
        if (!have(i))
            return false;
        if (!t_[i].quoted)
            return fail("expected a quoted string, not " + t_[i].text);
        out = t_[i].text;
        return true;
    }
    bool hex(std::size_t i, Bytes& out)
    {
        if (!have(i))
            return false;
        const std::string& s = t_[i].text;
        if (t_[i].quoted || s.size() % 2 != 0)
            return fail("bad hex bytes " + s);
        // Each pair goes through parseNumber with 0x put in front, so 1AFF appends 1A and then FF.
        // As bytes are appended, callers pass an empty buffer.
        for (std::size_t k = 0; k < s.size(); k += 2) {
            std::uint32_t v = 0;
            if (!parseNumber({"0x" + s.substr(k, 2), false}, 255, v))
                return fail("bad hex bytes " + s);
            out.push_back(static_cast<Byte>(v));
        }
        return true;
    }

    bool charTable()
    {
        if (!have(1))
            return false;
        d_.charTable = t_[1].text;
        if (d_.charTable.empty() || d_.charTable.size() > 8)
            return fail("a character set name has 1 to 8 characters");
        return done(2);
    }
    bool defaultsSize()
    {
        if (!number(1, 0xFFFF, d_.defaultsSize))
            return false;
        return done(2);
    }
    bool defaultsByte()
    {
        std::pair<std::size_t, Byte> b;
        // 0xFFFE is the last offset in a block of the largest size allowed, 0xFFFF. The offset is
        // not compared with defaultsSize here, which a later line can still change.
        if (!number(1, 0xFFFE, b.first) || !number(2, 255, b.second))
            return false;
        d_.defaultsBytes.push_back(b);
        return done(3);
    }
    bool upper()
    {
        std::pair<Byte, Byte> m;
        if (!character(1, m.first) || !character(2, m.second))
            return false;
        d_.upper.push_back(m);
        return done(3);
    }
    bool omit()
    {
        if (!have(1))
            return false;
        if (t_[1].text == "header")
            d_.withHeader = false;
        else if (t_[1].text == "defaults")
            d_.withDefaults = false;
        else
            return fail("omit takes header or defaults");
        return done(2);
    }
    bool resource()
    {
        ResourceDesc r;
        if (!number(1, 0xFFFF, r.type) || !number(2, 0xFFFF, r.id) || !have(3))
            return false;
        // Quotes decide how the data is read: "AB" is the two bytes 65 and 66, while AB without
        // quotes is the single byte 171.
        if (t_[3].quoted)
            r.data.assign(t_[3].text.begin(), t_[3].text.end());
        else if (!hex(3, r.data))
            return false;
        d_.resources.push_back(std::move(r));
        return done(4);
    }
    bool sentence()
    {
        SentenceDesc s;
        s.line = line_;
        if (!string(1, s.name))
            return false;
        // After the name come pairs of field and value, hence the step of 2. A field without its
        // value is reported by number through have.
        for (std::size_t i = 2; i < t_.size(); i += 2) {
            const std::string& w = t_[i].text;
            bool ok = false;
            if (w == "template")
                ok = t_.size() > i + 1 && t_[i + 1].text == "none" ? (s.templateMenu = menutool::kNone, true)
                                                                   : number(i + 1, 0xFFFF, s.templateMenu);
            else if (w == "key")
                ok = number(i + 1, 0xFFFF, s.key.emplace());
            else if (w == "reserved2")
                ok = number(i + 1, 0xFFFF, s.reserved2);
            else if (w == "reserved8")
                ok = number(i + 1, 0xFFFF, s.reserved8);
            else
                ok = fail("unknown sentence field " + w);
            if (!ok)
                return false;
        }
        d_.sentences.push_back(std::move(s));
        return true;
    }
    bool startTree(TreeDesc& t)
    {
        tree_ = &t;
        return true;
    }
    bool tree()
    {
        // One entry of the tree table is kept for base, so one fewer than kTreeEntries can be
        // described.
        if (d_.trees.size() == menutool::kTreeEntries - 1)
            return fail("at most 8 trees");
        // Growing the vector can move the trees already in it, so a tree_ pointing at one of them
        // would dangle. startTree points it at the new element before another line uses it.
        TreeDesc& t = d_.trees.emplace_back();
        if (!number(1, 0xFFFF, t.id))
            return false;
        return startTree(t) && done(2);
    }
    bool menu()
    {
        if (!tree_)
            return fail("a menu belongs to base or to a tree");
        // The menu is added first and its fields are filled in place. The reference stays good
        // because this line adds no other menu.
        MenuDesc& m = tree_->menus.emplace_back();
        m.line = line_;
        for (std::size_t i = 1; i < t_.size(); i += 2) {
            const std::string& w = t_[i].text;
            bool ok = false;
            // emplace makes the optional present and hands number the slot to fill, so "width 0"
            // differs from a menu with no width.
            if (w == "width")
                ok = number(i + 1, 255, m.width.emplace());
            else if (w == "template-byte")
                ok = number(i + 1, 255, m.templateByte);
            else if (w == "count")
                ok = number(i + 1, 0xFFFF, m.count.emplace());
            else if (w == "shares")
                ok = number(i + 1, 0xFFFF, m.shares.emplace());
            else
                ok = fail("unknown menu field " + w);
            if (!ok)
                return false;
        }
        return true;
    }
    bool pick()
    {
        if (!tree_ || tree_->menus.empty())
            return fail("a pick belongs to a menu");
        // A pick joins the newest menu of the current tree, so the order of the lines is the order
        // of the picks.
        PickDesc& p = tree_->menus.back().picks.emplace_back();
        p.line = line_;
        if (!string(1, p.name))
            return false;
        // Fields take different numbers of tokens, so each branch sets its own step. In pick
        // "Open" hot 0 "O" sub 2, i goes 2, 5, 7 and the loop ends.
        for (std::size_t i = 2; i < t_.size();) {
            const std::string& w = t_[i].text;
            std::size_t used = 2;
            // Words without a value cannot fail, so ok starts as true. Fields apply from left to
            // right and a later one wins: desc "x" display-only ends with no description.
            bool ok = true;
            if (w == "stay")
                p.action = ExitAction::Stay, used = 1;
            else if (w == "quit")
                p.action = ExitAction::Quit, used = 1;
            else if (w == "goup")
                p.action = ExitAction::GoUp, used = 1;
            else if (w == "status-only")
                p.statusOnly = true, p.description.reset(), used = 1;
            else if (w == "display-only")
                p.description.reset(), used = 1;
            else if (w == "desc")
                ok = string(i + 1, p.description.emplace());
            else if (w == "query")
                ok = number(i + 1, 0xFFFF, p.query);
            else if (w == "sub")
                ok = number(i + 1, 0xFFFE, p.submenu.emplace());
            else if (w == "link")
                ok = number(i + 1, 0xFFFF, p.link.emplace());
            else if (w == "hot") {
                // The position is read first, and the character only if that worked, so the error
                // names the first bad value.
                used = 3;
                ok = number(i + 1, 255, p.hotPos.emplace()) && character(i + 2, p.hotChar.emplace());
            } else if (w == "sentence")
                ok = string(i + 1, p.sentence.emplace());
            else if (w == "key")
                ok = number(i + 1, 0xFFFF, p.key.emplace());
            else if (w == "flags")
                ok = number(i + 1, 0xFFFF, p.flags.emplace());
            else if (w == "template-word")
                ok = number(i + 1, 0xFFFF, p.templateWord);
            else if (w == "data")
                ok = commandData(i + 1, p.data);
            else
                ok = fail("unknown pick field " + w);
            if (!ok)
                return false;
            i += used;
        }
        return true;
    }
    bool commandData(std::size_t i, std::array<Byte, 12>& data)
    {
        // Read into a buffer first, so the fixed array is filled only when exactly 12 bytes came
        // in.
        Bytes b;
        if (!hex(i, b))
            return false;
        if (b.size() != data.size())
            return fail("command data is 12 bytes (24 hex digits)");
        std::copy(b.begin(), b.end(), data.begin());
        return true;
    }

    MenuDescription& d_;
    // A reference to the caller's pointer, because a LineParser lasts for one line and the choice
    // of tree has to outlive it.
    TreeDesc*& tree_;
    std::vector<Token> t_;
    int line_;
    // Holds the message without its line number, which parse puts in front.
    std::string error_;
};

} // namespace

ParseResult parseDescription(std::string_view text)
{
    MenuDescription d;
    // Null until a base or tree line, which is how a menu or pick before them is refused. Later it
    // points into d, so d must not move before parsing ends.
    TreeDesc* tree = nullptr;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // On a last line without a newline, end is npos: substr has taken the rest, and removing
        // all of text ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so error numbers match the lines of
        // the text.
        ++lineNumber;
        std::vector<Token> tokens;
        std::string error;
        // tokenize does not know the line number, so it is added here; errors from LineParser
        // already carry it.
        if (!tokenize(line, tokens, error))
            return {std::nullopt, "line " + std::to_string(lineNumber) + ": " + error};
        if (tokens.empty())
            continue;
        if (!LineParser(d, tree, std::move(tokens), lineNumber).parse(error))
            return {std::nullopt, error};
    }
    return {std::move(d), {}};
}

} // namespace karsel::mkmenu
