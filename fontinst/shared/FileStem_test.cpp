// File stem choice: the running fourth character and the typed last resort.
#include "fontinst/shared/FileStem.h"

#include <gtest/gtest.h>

#include <deque>

namespace karsel::fontinst {
namespace {

std::vector<ListLine> linesWithStems(std::string_view base, std::string_view chars)
{
    std::vector<ListLine> lines;
    for (char c : chars) lines.push_back({"S.SKF", 'R', 'M', 'N', "f", "m", 700, std::string(base) + c});
    return lines;
}

constexpr std::string_view kAll = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST(FileStem, RunningCharacter)
{
    const StemAsker none;
    EXPECT_EQ(chooseScalableStem("Ve", "Roman", ScalableStems({}), none).value_or(""), "VER0");
    EXPECT_EQ(chooseScalableStem("Ve", "Roman", ScalableStems(linesWithStems("ver", "0123456789")), none).value_or(""), "VERA");
    EXPECT_EQ(chooseScalableStem("V", "italic", ScalableStems({}), none).value_or(""), "VI0");
    // Stems from files become file names: names that are not plain are refused.
    EXPECT_FALSE(chooseScalableStem("..", "x", ScalableStems({}), none));
    EXPECT_FALSE(chooseScalableStem("a\\", "x", ScalableStems({}), none));
    EXPECT_EQ(subsetFontName("VERA", false), "VERA.SKO");
    EXPECT_EQ(subsetFontName("VERA", true), "VERA.SKR");
}

TEST(FileStem, TypedStemWhenAllAreUsed)
{
    std::vector<ListLine> lines = linesWithStems("VER", kAll);
    lines.push_back({"S.SKF", 'R', 'M', 'N', "f", "m", 700, "TAKE"});
    // The stem is the answer's first word, cut to four characters.
    std::deque<std::string> answers = {"take it", "a:b", "..", "  ab cd"};
    std::vector<std::string> questions, said, probed;
    StemAsker asker;
    asker.ask = [&](std::string_view q) -> std::optional<std::string> {
        questions.emplace_back(q);
        if (answers.empty()) return std::nullopt;
        std::string a = answers.front();
        answers.pop_front();
        return a;
    };
    asker.say = [&](std::string_view s) { said.emplace_back(s); };
    asker.canCreate = [&](std::string_view n) {
        probed.emplace_back(n);
        return true;
    };
    EXPECT_EQ(chooseScalableStem("Ve", "Roman", ScalableStems(lines), asker).value_or(""), "AB");
    EXPECT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0], "Input outline file name (less than 4 characters)  ");
    EXPECT_EQ(said, std::vector<std::string>(3, "The name is already used, try again"));
    EXPECT_EQ(probed, std::vector<std::string>{"AB"});  // refused names are never created

    // A stem that cannot be created is refused too; no answer at all ends without a stem.
    answers = {"zzzz"};
    asker.canCreate = [](std::string_view) { return false; };
    EXPECT_FALSE(chooseScalableStem("Ve", "Roman", ScalableStems(lines), asker));
    EXPECT_FALSE(chooseScalableStem("Ve", "Roman", ScalableStems(lines), StemAsker{}));
}

}  // namespace
}  // namespace karsel::fontinst
