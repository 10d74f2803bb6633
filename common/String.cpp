// Length-prefixed string operations. Each builds its result in a local buffer first, so a
// destination may also be one of the sources.
#include "common/String.h"

#include <algorithm>

#include "common/ByteStr.h"
#include "common/INS.h"

namespace karsel::common {

// Implements strings that hold their length in byte 0 and their characters from position 1 on,
// within a fixed capacity. Operations that build new text end in assign, which silently cuts the
// result at the destination's capacity. Comparing and searching run through shared loops that take
// a byte mapping, so the exact and the case-blind forms differ only in that function. Searches
// return a position counted from 1, or -1 when nothing is found.
String::String(std::size_t capacity) : capacity_(static_cast<std::uint8_t>(std::min(capacity, kMaxCapacity))) {}

String::String(std::string_view text, std::size_t capacity) : String(capacity) { assign(text); }

// Position 0, the length byte, reads as 0 just like a position past the end.
std::uint8_t String::at(std::size_t pos) const { return (pos >= 1 && pos <= length()) ? bytes_[pos] : 0; }

void String::set(std::size_t pos, std::uint8_t c)
{
    if (pos >= 1 && pos <= length()) bytes_[pos] = c;
}

std::string_view String::view() const { return {reinterpret_cast<const char*>(bytes_.data() + 1), length()}; }

std::span<const std::uint8_t> String::chars() const { return {bytes_.data() + 1, length()}; }

std::span<const std::uint8_t> String::prefixed() const { return {bytes_.data(), length() + 1}; }

// Covers the length byte and the full capacity, not just the current text; a length written
// through it at index 0 is not clamped as in setLength.
std::span<std::uint8_t> String::storage() { return {bytes_.data(), std::size_t{capacity_} + 1}; }

// Raising the length exposes whatever bytes already lie there, so the caller must fill them.
void String::setLength(std::size_t n) { bytes_[0] = static_cast<std::uint8_t>(std::min<std::size_t>(n, capacity_)); }

void String::assign(std::string_view text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), capacity_);
    for (std::size_t i = 0; i < n; ++i) bytes_[i + 1] = static_cast<std::uint8_t>(text[i]);
    bytes_[0] = static_cast<std::uint8_t>(n);
}

void FromChars(String& dst, std::span<const char> array)
{
    // Without a NUL the search ends at array.end() and the whole array is taken.
    const auto end = std::find(array.begin(), array.end(), '\0');
    dst.assign(std::string_view(array.data(), static_cast<std::size_t>(end - array.begin())));
}

void ToChars(const String& src, std::span<char> array)
{
    if (array.empty()) return;
    // One place is reserved for the NUL, so an array of 4 receives at most 3 characters.
    const std::size_t n = std::min(src.length(), array.size() - 1);
    std::copy_n(src.view().data(), n, array.data());
    array[n] = '\0';
}

namespace {
int compareWith(const String& a, const String& b, std::uint8_t (*map)(std::uint8_t))
{
    const std::size_t n = std::min(a.length(), b.length());
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t x = map(a.at(i));
        const std::uint8_t y = map(b.at(i));
        if (x != y) return x > y ? 1 : -1;
    }
    // All shared positions are equal here, so length decides: "AB" sorts before "ABC".
    if (a.length() == b.length()) return 0;
    return a.length() > b.length() ? 1 : -1;
}
std::uint8_t same(std::uint8_t c) { return c; }
std::uint8_t upper(std::uint8_t c) { return InsUpper(c); }
}  // namespace

int Compare(const String& a, const String& b) { return compareWith(a, b, same); }

int CompareNoCase(const String& a, const String& b) { return compareWith(a, b, upper); }

void Copy(String& dst, const String& src, std::size_t pos, std::size_t count)
{
    pos = std::max<std::size_t>(pos, 1);
    if (pos > src.length() || count == 0) {
        dst.clear();
        return;
    }
    // substr limits the count itself: from "ABCDE", position 4 and count 9 give "DE".
    const std::string_view v = src.view().substr(pos - 1, count);
    // The view points into src, which may be dst itself, so the text is copied out before assign
    // overwrites it.
    const std::string keep(v);
    dst.assign(keep);
}

void Concat(String& dst, const String& a, const String& b)
{
    std::string joined(a.view());
    joined += b.view();
    dst.assign(joined);
}

void Append(String& dst, const String& src) { Concat(dst, dst, src); }

void Append(String& dst, std::string_view src)
{
    std::string joined(dst.view());
    joined += src;
    dst.assign(joined);
}

void AppendChar(String& dst, std::uint8_t c)
{
    if (dst.full()) return;
    // The length has to grow first, because set ignores positions past the current length.
    dst.setLength(dst.length() + 1);
    dst.set(dst.length(), c);
}

void Insert(String& dst, const String& src, std::size_t pos)
{
    pos = std::max<std::size_t>(pos, 1);
    std::string text(dst.view());
    // A position past the end appends: position 9 in "ABC" becomes index 3.
    text.insert(std::min(pos - 1, text.size()), src.view());
    dst.assign(text);
}

void InsertChar(String& dst, std::uint8_t c, std::size_t pos)
{
    const char ch = static_cast<char>(c);
    Insert(dst, String(std::string_view(&ch, 1)), pos);
}

void Delete(String& s, std::size_t pos, std::size_t count)
{
    pos = std::max<std::size_t>(pos, 1);
    if (pos > s.length() || count == 0) return;
    std::string text(s.view());
    text.erase(pos - 1, count);
    s.assign(text);
}

namespace {
int posWith(const String& pattern, const String& s, std::uint8_t (*map)(std::uint8_t))
{
    const std::size_t m = pattern.length();
    // An empty pattern counts as not found.
    if (m == 0 || m > s.length()) return -1;
    for (std::size_t start = 1; start + m - 1 <= s.length(); ++start) {
        std::size_t i = 1;
        while (i <= m && map(s.at(start + i - 1)) == map(pattern.at(i))) ++i;
        // i passes m only when every pattern character matched.
        if (i > m) return static_cast<int>(start);
    }
    return -1;
}
}  // namespace

int Pos(const String& pattern, const String& s) { return posWith(pattern, s, same); }

int PosNoCase(const String& pattern, const String& s) { return posWith(pattern, s, upper); }

int PosChar(std::uint8_t c, const String& s)
{
    const std::size_t d = ScanBytes(s.chars().data(), static_cast<std::ptrdiff_t>(s.length()), c, ScanMode::equal);
    // The scan gives a distance from 0, so 2 becomes position 3; a distance of the full length or
    // more means no match.
    return d < s.length() ? static_cast<int>(d + 1) : -1;
}

void ReplaceChar(String& s, std::uint8_t from, std::uint8_t to)
{
    for (std::size_t i = 1; i <= s.length(); ++i)
        if (s.at(i) == from) s.set(i, to);
}

void UpperAscii(String& s)
{
    for (std::size_t i = 1; i <= s.length(); ++i) s.set(i, InsUpper(s.at(i)));
}

void Upper(String& s) { UpperAscii(s); }

void TrimRight(String& s)
{
    std::size_t n = s.length();
    while (n > 0 && s.at(n) == ' ') --n;
    s.setLength(n);
}

void Trim(String& s)
{
    // Trimming the right end first leaves an all-blank string empty, so the leading count is then
    // 0 and Delete does nothing.
    TrimRight(s);
    std::size_t lead = 0;
    while (lead < s.length() && s.at(lead + 1) == ' ') ++lead;
    Delete(s, 1, lead);
}

void Justify(String& dst, const String& src, JustifyMode mode)
{
    const std::string text(src.view());
    const std::size_t width = dst.capacity();
    // The field is as wide as dst's capacity. Centring "AB" in 7 leaves 5 free, 2 in front and 3
    // behind. Text wider than the field gets no padding and loses its right end in assign, in
    // right mode too.
    const std::size_t free = width > text.size() ? width - text.size() : 0;
    std::size_t lead = 0;
    if (mode == JustifyMode::centre) lead = free / 2;
    if (mode == JustifyMode::right) lead = free;
    std::string field(lead, ' ');
    field += text;
    // In asIs mode nothing is padded, so dst keeps the length of the text.
    if (mode != JustifyMode::asIs) field.resize(std::max(field.size(), width), ' ');
    dst.assign(field);
}

void ExpandEscapes(String& dst, const String& src)
{
    const std::string_view in = src.view();
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        // The run up to the next backslash goes over as it is.
        const std::size_t slash = std::min(in.find('\\', i), in.size());
        out.append(in.substr(i, slash - i));
        i = slash + 1;
        if (i >= in.size()) break;  // no backslash left, or one at the very end that stands for nothing
        const auto c = static_cast<std::uint8_t>(in[i]);
        if (!InsIsDigit(c)) {
            // Stepping past the character here keeps the second of two backslashes from opening
            // another escape.
            out += in[i++];
            continue;
        }
        unsigned code = 0;
        // At most three digits belong to one code: after a backslash, 0651 gives the byte 65
        // followed by the character 1.
        for (int digits = 0; digits < 3 && i < in.size() && InsIsDigit(static_cast<std::uint8_t>(in[i])); ++digits)
            code = code * 10 + static_cast<unsigned>(in[i++] - '0');
        // Codes above 255 wrap around, so 999 yields 231.
        out += static_cast<char>(code % 256);
    }
    dst.assign(out);
}

}  // namespace karsel::common
