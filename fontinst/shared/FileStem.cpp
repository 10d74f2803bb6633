// File stem choice of the scalable installer.
#include "fontinst/shared/FileStem.h"

#include <algorithm>

#include "fontinst/shared/DosText.h"

namespace karsel::fontinst {

// Picks a file stem of at most four characters that no list line uses yet. The stems in use are
// kept as upper-case prefixes, and lookup and insertion must cut and fold alike or taken stems
// would look free. The choice tries 36 built candidates and turns to the user only when all are
// taken. It does not record its result, so a caller choosing several stems must add each one.
ScalableStems::ScalableStems(std::span<const ListLine> lines)
{
    for (const ListLine& l : lines) add(l.stem);
}

bool ScalableStems::isFree(std::string_view stem) const { return !used_.contains(upperCase(stem.substr(0, 4))); }

void ScalableStems::add(std::string_view stem) { used_.insert(upperCase(stem.substr(0, 4))); }

namespace {

std::optional<std::string> askForStem(const ScalableStems& used, const StemAsker& asker)
{
    if (!asker.ask) return std::nullopt;
    for (;;) {
        const auto typed = asker.ask(kStemQuestion);
        if (!typed) return std::nullopt;
        // The stem is the first word of the answer, cut to four characters.
        const std::string_view answer = trimBlanks(*typed);
        // An empty answer gives an empty stem, which isPlainFileName refuses, so the question is
        // asked again.
        const std::string stem = upperCase(answer.substr(0, std::min(answer.find_first_of(" \t"), answer.size())).substr(0, 4));
        // The typed text becomes a file name: only a plain name is tried.
        if (isPlainFileName(stem) && stem.find('.') == std::string::npos && used.isFree(stem) &&
            asker.canCreate && asker.canCreate(stem))
            return stem;
        if (asker.say) asker.say(kStemUsed);
    }
}

}  // namespace

std::optional<std::string> chooseScalableStem(std::string_view shortFace, std::string_view fontForm,
                                              const ScalableStems& used, const StemAsker& asker)
{
    const std::string base = upperCase(shortFace.substr(0, 2)) + upperCase(fontForm.substr(0, 1));
    // The "0" stands for the running character, also a plain letter or digit, so one check covers
    // all 36 candidates. A dot passes as part of a file name but not of a stem.
    if (base.empty() || !isPlainFileName(base + "0") || base.find('.') != std::string::npos) return std::nullopt;
    constexpr std::string_view kRunning = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const char c : kRunning) {
        const std::string candidate = base + c;
        if (used.isFree(candidate)) return candidate;
    }
    return askForStem(used, asker);
}

std::string subsetFontName(std::string_view stem, bool international)
{
    return std::string(stem) + (international ? ".SKR" : ".SKO");
}

}  // namespace karsel::fontinst
