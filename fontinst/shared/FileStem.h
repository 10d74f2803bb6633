// The scalable installer's choice of a subset font's 4-character file stem: two letters of the
// short face name, one of the face form and a running character, or, when all 36 are used, a
// stem the user types (through a callback, so that a batch run or a test can answer).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fontinst/shared/InstallerList.h"

namespace karsel::fontinst {

inline constexpr std::string_view kStemQuestion = "Input outline file name (less than 4 characters)  ";
inline constexpr std::string_view kStemUsed = "The name is already used, try again";

// The user's part of the stem choice.
struct StemAsker {
    // Shows the question and returns the word typed; nothing when no answer can come (batch
    // mode, end of input), which ends the choice without a stem.
    std::function<std::optional<std::string>(std::string_view question)> ask;
    // Shows a line.
    std::function<void(std::string_view line)> say;
    // True when a file of this name can be created in the current directory (the probe
    // creates it and deletes it again).
    std::function<bool(std::string_view name)> canCreate;
};

// The stems in use: the first four characters of field 8 of every list line, case ignored.
class ScalableStems {
public:
    explicit ScalableStems(std::span<const ListLine> lines);
    // True when no line uses stem (its first four characters, case ignored).
    [[nodiscard]] bool isFree(std::string_view stem) const;
    void add(std::string_view stem);

private:
    std::unordered_set<std::string> used_;
};

// The stem for a new typeface, in upper case; nothing when the candidates are used up and the
// asker gives no usable answer, or when the description's names give no plain file name.
[[nodiscard]] std::optional<std::string> chooseScalableStem(std::string_view shortFace, std::string_view fontForm,
                                                            const ScalableStems& used, const StemAsker& asker);

// Subset font file name of a stem: ".SKO" for the ASCII set, ".SKR" for the international one.
[[nodiscard]] std::string subsetFontName(std::string_view stem, bool international);

}  // namespace karsel::fontinst
