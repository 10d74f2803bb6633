// Parser of the readable outline font description; the items go through the program encoder,
// so the fonts it makes hold the encoder's own token forms (raw words excepted).
#include "tools/mkgco/GcoText.h"

#include "fontinst/outline/CharProgram.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>
#include <vector>

namespace karsel::outline {
namespace {

// Builds an outline font from a description read line by line. parseGcoText sets the defaults and
// passes each line to Parser::statement, which tries char and sub, then header statements when
// outside a character, then items. Items go through the encoder into one byte buffer, whose length
// gives characters and subroutines their start positions. Zones wait in a block until another kind
// of item or the end of the character has them written together. The first failure keeps its line
// number and ends the parse; the sections are laid out last.
constexpr std::string_view kSyntax = R"(Description syntax (one statement a line, # starts a comment):
  format TEXT            format identifier (default C2.1); C1.0 writes an old header
  typeface ABCD          four-character typeface code
  name TEXT              font name (rest of the line)
  date TEXT | layout TEXT | notice TEXT
  resolution N           outline units per em (default 1000)
  flags N                content flags (default 0x0716: extents, plaid, hierarchy, ids)
  bbox XMIN YMIN XMAX YMAX
  length N | selector N | chars N | copied N   header fields at 282, 284, 280, 12
  header-words N         header section size in words (default 143)
  kern FIRST SECOND ADJ  kerning pair (directory positions); pair-words 2|3
  track A B C D          kerning track; track-words 2|3|4
  sub NAME               the following items form a subroutine (until the next sub/char)
  char ID WIDTH          a character with identifier and set width; its items follow
Items:
  move X Y | line X Y | arc X Y DEPTH (16-bit depth) | point A B | raw A B
  xext MIN MAX | yext MIN MAX | hier V... | ref INDEX | call NAME COUNT
  zone x|y FROM TO [flags F] [field N] [mode M]    then its function items:
  f16 V FLAG FIELD | f17 V FLAG FIELD | f20 V FLAG FIELD | f19 V END | const NUMBER
  words W...             raw 16-bit words, written as they stand
  noend                  no end token after this character
A zone without mode gets 0, 1 or 3 from its item count. Numbers may be 0x hex.
)";

// Holds the state of one parse. enc is built on out, so out must be declared before it and stay in
// place while items are written. Raw words and calls are appended to out directly, between the
// encoder's tokens.
struct Parser {
    OutlineFont font;
    Bytes out;
    ProgramEncoder enc{out, 1u << 26};
    PlaidBlock block;
    std::map<std::string, std::pair<std::uint32_t, int>> subs; // position, item count
    // Set by char and cleared by finishChar. While it is set, header statements are not recognised
    // and an end token is still due.
    bool inChar = false;
    // finishChar clears this, so one noend covers one character only.
    bool noEnd = false;
    int line = 0;
    std::string error;

    // Keeps only the first message and returns false, so a caller can report and leave in one
    // statement.
    bool fail(const std::string& msg)
    {
        if (error.empty())
            error = "line " + std::to_string(line) + ": " + msg;
        return false;
    }

    // Takes a whole word, decimal or 0x hex, with an optional minus. The sign comes off before the
    // prefix test because from_chars knows no 0x: -0x10 becomes 10 in base 16, which is 16, then
    // -16.
    static bool number(std::string_view s, long long& v)
    {
        bool neg = !s.empty() && s[0] == '-';
        if (neg)
            s.remove_prefix(1);
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
            s.remove_prefix(2), base = 16;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
        // The parse must reach the end of the word, so 12a is refused instead of being read as 12.
        if (ec != std::errc() || p != s.data() + s.size() || s.empty())
            return false;
        if (neg)
            v = -v;
        return true;
    }

    // Reads n numbers from word `from` on. On success v holds exactly n values, so callers may
    // index it without a test. Words after those are ignored, which lets a listed line with its ";
    // h" tail be read back.
    bool nums(const std::vector<std::string>& w, std::size_t from, std::size_t n, std::vector<long long>& v)
    {
        if (w.size() < from + n)
            return fail("'" + w[0] + "' needs " + std::to_string(n) + " numbers");
        v.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            if (!number(w[from + i], v[i]))
                return fail("not a number: " + w[from + i]);
        return true;
    }

    bool check(int rc) { return rc == kEncodeOk ? true : fail("encoder failure " + std::to_string(rc)); }

    // Writes the collected zones as one block and empties it. With no zones it writes nothing, so
    // it can be called before any item.
    bool flushPlaid()
    {
        if (block.empty())
            return true;
        // 255 marks a zone without a mode. The choice has to wait until here because the function
        // items come after the zone line: none gives 0, one gives 1, two or more give 3.
        for (Zone& z : block.zones)
            if (z.mode == 255)
                z.mode = static_cast<std::uint8_t>(z.items.empty() ? 0 : z.items.size() == 1 ? 1 : 3);
        // Puts x zones (axis 0) before y zones (axis 1). The sort is stable, so zones of one axis
        // keep their written order: y1, x1, x2 becomes x1, x2, y1.
        std::stable_sort(block.zones.begin(), block.zones.end(),
                         [](const Zone& a, const Zone& b) { return a.axis < b.axis; });
        bool ok = check(enc.plaid(block));
        block = {};
        return ok;
    }

    // Closes whatever is open before a char, a sub or the end of the text. Waiting zones go first,
    // since they belong in front of the end token. A subroutine has inChar false and so gets no
    // end token.
    bool finishChar()
    {
        if (!flushPlaid())
            return false;
        if (inChar && !noEnd && !check(enc.end()))
            return false;
        inChar = false;
        noEnd = false;
        return true;
    }

    // False means only that the keyword is not one of these; no error is set and the next handler
    // is tried. The values come from rest because splitting into words would lose the inner
    // spaces.
    bool headerText(const std::vector<std::string>& w, std::string_view rest)
    {
        const std::string& k = w[0];
        if (k == "format")
            font.setText(hdr::kFormat, 8, rest);
        else if (k == "typeface")
            font.setText(hdr::kTypeface, 4, rest);
        else if (k == "name")
            font.setText(hdr::kFontName, 70, rest);
        else if (k == "date")
            font.setText(hdr::kDate, 10, rest);
        else if (k == "layout")
            font.setText(hdr::kLayoutName, 70, rest);
        else if (k == "notice")
            font.setText(hdr::kNotice, 74, rest);
        else
            return false;
        return true;
    }

    // True means the keyword was recognised, even when its numbers were bad; statement then looks
    // at error to tell the two apart.
    bool headerNumber(const std::vector<std::string>& w)
    {
        static const std::map<std::string, std::size_t> fields16 = {
            {"resolution", hdr::kResolution}, {"flags", hdr::kFlags},     {"length", hdr::kFontLength},
            {"selector", hdr::kKeySelector},  {"chars", hdr::kCharCount}, {"copied", 12}};
        std::vector<long long> v;
        auto it = fields16.find(w[0]);
        if (it != fields16.end()) {
            if (!nums(w, 1, 1, v))
                return true;
            // The cast keeps the low 16 bits, so -1 is stored as 0xFFFF.
            font.setU16(it->second, static_cast<std::uint16_t>(v[0]));
            // Stops parseGcoText from replacing the given count with the directory's size.
            if (w[0] == "chars")
                charsGiven = true;
            return true;
        }
        if (w[0] == "bbox") {
            if (!nums(w, 1, 4, v))
                return true;
            // Negative bounds are stored in two's complement: -200 becomes 0xFFFFFF38.
            font.setU32(hdr::kXMin, static_cast<std::uint32_t>(v[0]));
            font.setU32(hdr::kYMin, static_cast<std::uint32_t>(v[1]));
            font.setU32(hdr::kXMax, static_cast<std::uint32_t>(v[2]));
            font.setU32(hdr::kYMax, static_cast<std::uint32_t>(v[3]));
        } else if (w[0] == "header-words") {
            if (nums(w, 1, 1, v))
                font.headerSection.size = static_cast<std::uint16_t>(v[0]);
        } else if (w[0] == "kern") {
            if (nums(w, 1, 3, v))
                font.pairs.push_back({static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                                      static_cast<std::int16_t>(v[2])});
        } else if (w[0] == "pair-words") {
            if (nums(w, 1, 1, v))
                font.pairSection.itemSize = static_cast<std::uint16_t>(v[0]);
        } else if (w[0] == "track") {
            if (nums(w, 1, 4, v)) {
                KernTrack t;
                for (int i = 0; i < 4; ++i)
                    t.values[static_cast<std::size_t>(i)] =
                        static_cast<std::uint16_t>(v[static_cast<std::size_t>(i)]);
                font.tracks.push_back(t);
            }
        } else if (w[0] == "track-words") {
            if (nums(w, 1, 1, v))
                font.trackSection.itemSize = static_cast<std::uint16_t>(v[0]);
        } else {
            return false;
        }
        return true;
    }

    bool functionItem(const std::vector<std::string>& w)
    {
        static const std::map<std::string, int> kinds = {
            {"f16", kItemFunc16}, {"f17", kItemFunc17}, {"f20", kItemFunc20}, {"f19", kItemFunc19}};
        FunctionItem f;
        std::vector<long long> v;
        if (w[0] == "const") {
            if (w.size() < 2)
                return fail("const needs a number");
            std::string t = w[1];
            bool neg = !t.empty() && t[0] == '-';
            if (neg)
                t.erase(0, 1);
            // A constant is kept as whole digits and a count of decimals, with no floating-point
            // rounding. For -1.25 the sign is already off, the dot at index 1 of 4 characters
            // gives 4 - 1 - 1 = 2 decimals, and the digits 125 become the mantissa -125.
            std::size_t dot = t.find('.');
            f.constant.decimals = dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
            if (dot != std::string::npos)
                t.erase(dot, 1);
            long long m;
            if (!number(t, m))
                return fail("not a constant: " + w[1]);
            f.kind = kItemConstant;
            f.constant.mantissa = neg ? -m : m;
        } else {
            auto it = kinds.find(w[0]);
            if (it == kinds.end())
                return false;
            f.kind = it->second;
            std::size_t n = f.kind == kItemFunc19 ? 2 : 3;
            // A bad number returns true with error already set; parseGcoText tests error before
            // the next line, so the parse still stops.
            if (!nums(w, 1, n, v))
                return true;
            f.value = static_cast<std::int32_t>(v[0]);
            f.flag = static_cast<std::uint16_t>(v[1]);
            if (n == 3)
                f.field = static_cast<std::uint16_t>(v[2]);
        }
        // Items join the zone read last. Any other kind of item flushes the block, so a function
        // item after it needs a new zone line first.
        if (block.empty())
            return fail("function item without a zone");
        block.zones.back().items.push_back(f);
        return true;
    }

    bool zone(const std::vector<std::string>& w)
    {
        std::vector<long long> v;
        if (w.size() < 4 || (w[1] != "x" && w[1] != "y"))
            return fail("zone x|y FROM TO ...");
        if (!nums(w, 2, 2, v))
            return false;
        Zone z;
        z.axis = w[1] == "x" ? 0 : 1;
        z.from = static_cast<std::int32_t>(v[0]);
        z.to = static_cast<std::int32_t>(v[1]);
        // Stands for "no mode given" until flushPlaid chooses one, so an explicit mode 255 is
        // treated the same way.
        z.mode = 255;
        // Key and value pairs start at word 4. They may come in any order, and a repeated key
        // takes its last value.
        for (std::size_t i = 4; i + 1 < w.size(); i += 2) {
            long long n;
            if (!number(w[i + 1], n))
                return fail("not a number: " + w[i + 1]);
            if (w[i] == "flags")
                z.flags = static_cast<std::uint16_t>(n);
            else if (w[i] == "field")
                z.field = static_cast<std::uint16_t>(n);
            else if (w[i] == "mode")
                z.mode = static_cast<std::uint8_t>(n);
            else
                return fail("unknown zone key " + w[i]);
        }
        block.zones.push_back(z);
        return true;
    }

    bool item(const std::vector<std::string>& w)
    {
        const std::string& k = w[0];
        // Zones and function items return before the flush below, because they add to the very
        // block that it would write and empty.
        if (k == "zone")
            return zone(w);
        if (k == "const" || k == "f16" || k == "f17" || k == "f19" || k == "f20")
            return functionItem(w);
        std::vector<long long> v;
        // Reads v without a test, so its uses stand behind a successful nums call, which && puts
        // first.
        auto i32 = [&](std::size_t i) { return static_cast<std::int32_t>(v[i]); };
        // The plaid block collected so far is written before any other item.
        if (!flushPlaid())
            return false;
        if (k == "move")
            return nums(w, 1, 2, v) && check(enc.moveTo(i32(0), i32(1)));
        if (k == "line")
            return nums(w, 1, 2, v) && check(enc.lineTo(i32(0), i32(1)));
        // The 16-bit depth goes into the upper half of a 32-bit value: 0x8000 becomes 0x80000000.
        // The shift is done unsigned so that it cannot overflow a signed type.
        if (k == "arc")
            return nums(w, 1, 3, v) &&
                   check(enc.arcTo(i32(0), i32(1),
                                   static_cast<std::int32_t>(static_cast<std::uint32_t>(v[2]) << 16)));
        if (k == "point")
            return nums(w, 1, 2, v) && check(enc.pointPair(i32(0), i32(1)));
        if (k == "raw")
            return nums(w, 1, 2, v) && check(enc.rawPair(i32(0), i32(1)));
        if (k == "xext" || k == "yext")
            return nums(w, 1, 2, v) && check(enc.extents(k == "xext" ? 0 : 1, i32(0), i32(1)));
        if (k == "ref")
            return nums(w, 1, 1, v) && check(enc.reference(static_cast<std::uint16_t>(v[0])));
        if (k == "hier") {
            // Takes as many values as the line holds and passes them to the encoder one by one; a
            // line without values writes nothing.
            if (!nums(w, 1, w.size() - 1, v))
                return false;
            for (long long h : v)
                if (!check(enc.hierarchy(static_cast<std::uint16_t>(h))))
                    return false;
            return true;
        }
        if (k == "words") {
            if (!nums(w, 1, w.size() - 1, v))
                return false;
            // Words are stored low byte first: 0x1234 is appended as 34 12.
            for (long long x : v)
                out.push_back(static_cast<Byte>(x)), out.push_back(static_cast<Byte>(x >> 8));
            enc.startCharacter(); // raw words leave the current point unknown to the encoder
            return true;
        }
        if (k == "call") {
            if (w.size() < 3)
                return fail("call NAME COUNT");
            // The name is looked up at once, so a subroutine must stand earlier in the text than
            // its calls.
            auto it = subs.find(w[1]);
            long long n;
            if (it == subs.end())
                return fail("no subroutine " + w[1]);
            if (!number(w[2], n))
                return fail("not a number: " + w[2]);
            // A call is two words: 0xE200 with the low 8 bits of the count, then the low 16 bits
            // of the subroutine's position. A count of 3 and position 0x0120 give 0xE203 0x0120.
            std::uint16_t words[] = {static_cast<std::uint16_t>(0xE200 | (n & 0xFF)),
                                     static_cast<std::uint16_t>(it->second.first)};
            for (std::uint16_t x : words)
                out.push_back(static_cast<Byte>(x)), out.push_back(static_cast<Byte>(x >> 8));
            return true;
        }
        if (k == "noend") {
            noEnd = true;
            return true;
        }
        return fail("unknown statement " + k);
    }

    // Handles one line; false ends the parse. Blank lines and pure comments count as success.
    bool statement(std::string_view raw)
    {
        // The comment is cut before the line is split, so a # also ends a name or notice. Without
        // one, find gives npos and the whole line is kept.
        std::string_view text = raw.substr(0, raw.find('#'));
        std::istringstream in{std::string(text)};
        std::vector<std::string> w;
        for (std::string s; in >> s;)
            w.push_back(s);
        if (w.empty())
            return true;
        std::size_t start = text.find(w[0]) + w[0].size();
        std::string_view rest = text.substr(start);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        // Trimming \r as well lets text with CRLF line ends give the same header strings.
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.remove_suffix(1);

        if (w[0] == "char") {
            std::vector<long long> v;
            // finishChar must run before the position is taken below, because it may still append
            // zones and the end token of the character before.
            if (!finishChar() || !nums(w, 1, 2, v))
                return false;
            DirItem d;
            d.id = static_cast<std::uint16_t>(v[0]);
            d.setWidth = static_cast<std::uint16_t>(v[1]);
            // Positions count 16-bit words, not bytes: with 40 bytes written the program starts at
            // word 20.
            d.position = static_cast<std::uint32_t>(out.size() / 2);
            font.directory.push_back(d);
            enc.startCharacter();
            inChar = true;
            return true;
        }
        if (w[0] == "sub") {
            if (!finishChar() || w.size() < 2)
                return fail("sub NAME");
            // A repeated name replaces the earlier position; calls already written keep the old
            // one.
            subs[w[1]] = {static_cast<std::uint32_t>(out.size() / 2), 0};
            enc.startCharacter();
            return true;
        }
        // Items of a subroutine pass through here too, since inChar is false there; both header
        // handlers decline their keywords and item gets them.
        if (!inChar && headerText(w, rest))
            return true;
        // A true from headerNumber can still hide a bad number, so error decides the result.
        if (!inChar && headerNumber(w))
            return error.empty();
        return item(w);
    }

    bool charsGiven = false;
};

} // namespace

std::string_view gcoTextSyntax()
{
    return kSyntax;
}

// Returns the font or the text of the first error; on an error the font in the result is not
// filled in.
GcoTextResult parseGcoText(std::string_view text)
{
    Parser p;
    // Defaults are set before the first line is read, so a statement in the text replaces them.
    p.font.headerSection = SectionHeader{{'F', 'H'}, 143, 0, 0};
    p.font.setText(hdr::kFormat, 8, "C2.1");
    p.font.setU16(hdr::kResolution, 1000);
    p.font.setU16(hdr::kFlags, 0x0716);
    p.font.setU16(hdr::kFixed4000, 0x4000);
    std::size_t at = 0;
    // The <= lets empty text, or the end after a last newline, pass once as an empty line, which
    // statement accepts.
    while (at <= text.size() && p.error.empty()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        ++p.line;
        if (!p.statement(text.substr(at, end - at)))
            break;
        at = end + 1;
    }
    // No char or sub follows the last character, so it is closed here. A failure is recorded in
    // p.error, which is tested again below, so the return value is not needed.
    if (p.error.empty())
        p.finishChar();
    GcoTextResult r;
    if (!p.error.empty()) {
        r.error = p.error;
        return r;
    }
    if (!p.charsGiven)
        p.font.setU16(hdr::kCharCount, static_cast<std::uint16_t>(p.font.directory.size()));
    // The buffer is moved only now that the encoder has written its last token, and the layout
    // follows once all parts are in the font.
    p.font.outline = std::move(p.out);
    layoutSections(p.font);
    r.font = std::move(p.font);
    return r;
}

} // namespace karsel::outline
