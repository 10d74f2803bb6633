// The outline installer's choice of a subset font's 4-character file stem from a typed menu
// name, against the stems already used.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::outline {

inline constexpr std::size_t kMaxUsedStems = 1000;

// The used stems: field 8 of every list line, padded with '0' to four characters, kept sorted
// (case ignored) and at most 1000 of them.
class UsedStems {
  public:
    void add(std::string_view stem);
    [[nodiscard]] bool contains(std::string_view stem) const;
    [[nodiscard]] const std::vector<std::string>& sorted() const { return stems_; }

  private:
    std::vector<std::string> stems_;
};

// True when every character of a candidate may stand in a file name and none of them can
// change where the file goes or break a job line (no \ / : . * ? quote, blank or control).
[[nodiscard]] bool isStemSafe(std::string_view stem);

// The stem for a menu name: the first free choice of four of its (at most eight, padded and
// blank-free) characters in order, else a stem halfway between two used neighbours, else a
// digit stem; nothing when every way is used up.
[[nodiscard]] std::optional<std::string> chooseOutlineStem(std::string_view menuName, const UsedStems& used);

} // namespace karsel::outline
