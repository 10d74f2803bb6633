// Length-prefixed strings of 0 to 255 characters with a fixed capacity, and the string
// operations of the menu programs. Every result is cut silently at the destination's
// capacity; positions count from 1 and "not found" is -1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace karsel::common {

class String {
public:
    static constexpr std::size_t kMaxCapacity = 255;

    // An empty string that can hold `capacity` characters (cut to 0..255).
    explicit String(std::size_t capacity = kMaxCapacity);
    // `text` cut to the capacity.
    String(std::string_view text, std::size_t capacity = kMaxCapacity);

    [[nodiscard]] std::size_t length() const { return bytes_[0]; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] bool empty() const { return bytes_[0] == 0; }
    [[nodiscard]] bool full() const { return bytes_[0] >= capacity_; }

    // The character at 1-based position pos; 0 outside 1..length.
    [[nodiscard]] std::uint8_t at(std::size_t pos) const;
    // Replaces the character at pos; ignored outside 1..length.
    void set(std::size_t pos, std::uint8_t c);

    [[nodiscard]] std::string_view view() const;
    [[nodiscard]] std::string str() const { return std::string(view()); }
    // The characters, bytes 1 to length.
    [[nodiscard]] std::span<const std::uint8_t> chars() const;
    // The length byte followed by the characters, as stored in files.
    [[nodiscard]] std::span<const std::uint8_t> prefixed() const;
    // All capacity + 1 bytes (the length byte first), for code that fills the string from a
    // file; setLength then says how many characters are valid.
    [[nodiscard]] std::span<std::uint8_t> storage();

    // Sets the length, cut to the capacity. Characters newly inside the length keep whatever
    // bytes the storage holds.
    void setLength(std::size_t n);
    void assign(std::string_view text);
    void clear() { bytes_[0] = 0; }

    // Content equality (capacities do not matter).
    friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
    friend bool operator==(const String& a, std::string_view b) { return a.view() == b; }
    // Shows the characters in test failure messages.
    friend void PrintTo(const String& s, std::ostream* os) { *os << '"' << s.view() << '"'; }

private:
    std::array<std::uint8_t, kMaxCapacity + 1> bytes_{};
    std::uint8_t capacity_;
};

// Copies a character array up to its first NUL (or its end) into dst.
void FromChars(String& dst, std::span<const char> array);
// Copies min(length, array size - 1) characters and a NUL into the array (nothing for size 0).
void ToChars(const String& src, std::span<char> array);

// Unsigned byte order: the first difference decides; without one the longer string is
// greater. Returns -1, 0 or 1.
[[nodiscard]] int Compare(const String& a, const String& b);
// As Compare after mapping a..z to A..Z.
[[nodiscard]] int CompareNoCase(const String& a, const String& b);

// dst := at most count characters of src from position pos on (a position below 1 counts as 1).
void Copy(String& dst, const String& src, std::size_t pos, std::size_t count);
// dst := a + b (dst may be a or b).
void Concat(String& dst, const String& a, const String& b);
void Append(String& dst, const String& src);
void Append(String& dst, std::string_view src);
// Appends one character; nothing when dst is full.
void AppendChar(String& dst, std::uint8_t c);
// Inserts src before position pos; a position beyond the length appends.
void Insert(String& dst, const String& src, std::size_t pos);
void InsertChar(String& dst, std::uint8_t c, std::size_t pos);
// Removes min(count, length - pos + 1) characters from pos on; nothing when that is below 1.
void Delete(String& s, std::size_t pos, std::size_t count);
// 1-based position of the first occurrence of pattern in s, -1 when there is none (also for
// an empty pattern).
[[nodiscard]] int Pos(const String& pattern, const String& s);
[[nodiscard]] int PosNoCase(const String& pattern, const String& s);
// 1-based position of the first occurrence of c in s, -1 when there is none.
[[nodiscard]] int PosChar(std::uint8_t c, const String& s);
void ReplaceChar(String& s, std::uint8_t from, std::uint8_t to);
// a..z to A..Z only.
void UpperAscii(String& s);
// Upper case through the character tables (plain ASCII in the menu programs).
void Upper(String& s);
// Removes leading and trailing blanks (code 32).
void Trim(String& s);
void TrimRight(String& s);

enum class JustifyMode : std::uint8_t { asIs = 0, centre = 1, right = 2 };
// Places src in a field as wide as dst's capacity: as it is, centred (half of the free space
// as leading blanks, the rest as trailing blanks) or right-aligned.
void Justify(String& dst, const String& src, JustifyMode mode);

// Expands backslash escapes of src into dst: "\" and 1 to 3 digits is the character of that
// code (modulo 256); "\" and any other character is that character; a "\" at the very end
// stands for nothing. No code 0 appears unless the text asks for it by number.
void ExpandEscapes(String& dst, const String& src);

}  // namespace karsel::common
