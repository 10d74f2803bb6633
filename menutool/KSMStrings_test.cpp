// The reader's string pool: handles, escapes resolved on the way in, and its bounds.
#include "menutool/KSMStrings.h"

#include <gtest/gtest.h>

#include "menutool/TextBlock.h"

namespace karsel::menutool {
namespace {

TEST(KSMStrings, StoreAndFetch)
{
    StringPool pool;
    const auto empty = pool.store("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, 0);
    EXPECT_EQ(pool.store("\\"), std::optional<std::uint16_t>(0));  // nothing left after escapes
    EXPECT_EQ(pool.top(), 1u);

    const auto first = pool.store("the");
    const auto second = pool.store("A\\066C");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 4);  // "the" takes a length byte and two bytes
    EXPECT_EQ(decompressText(pool.fetch(*first)), "the");
    EXPECT_EQ(decompressText(pool.fetch(*second)), "ABC");
    EXPECT_TRUE(pool.fetch(0).empty());
    EXPECT_TRUE(pool.fetch(200).empty());  // beyond what was stored
    // The character counts, escapes resolved and cut like the stored bytes.
    EXPECT_EQ(pool.length(*first), 3u);
    EXPECT_EQ(pool.length(*second), 3u);
    const auto cut = pool.store(std::string(600, 'Q'));  // 255 characters kept, 170 stored
    ASSERT_TRUE(cut);
    EXPECT_EQ(pool.length(*cut), decompressText(pool.fetch(*cut)).size());
    EXPECT_EQ(pool.length(*cut), 170u);
    for (const std::uint16_t none : {0, 2, 200}) EXPECT_EQ(pool.length(none), 0u) << none;
    pool.reset();
    EXPECT_EQ(pool.length(*first), 0u);
}

TEST(KSMStrings, FillsToTheLastPositionAndNoFurther)
{
    StringPool pool;
    const std::string wide(200, 'Q');  // every further Q costs three codes: 255 stored bytes
    ASSERT_EQ(compressText(wide).size(), 255u);
    std::size_t stored = 0;
    while (pool.top() + 256 <= StringPool::kSize + 1) {
        ASSERT_TRUE(pool.store(wide));
        ++stored;
    }
    EXPECT_EQ(stored, 253u);
    // 65,000 - 253 * 256 = 232 positions remain: a text of 231 bytes fits exactly.
    const std::size_t room = StringPool::kSize + 1 - pool.top();
    EXPECT_EQ(room, 232u);
    EXPECT_FALSE(pool.store(std::string(156, 'Q')));  // 1 + 155 * 1.5 = 234 bytes
    const auto last = pool.store(std::string(155, 'Q'));  // 1 + 154 * 1.5 = 232 bytes
    EXPECT_FALSE(last);
    const auto fits = pool.store(std::string(154, 'Q'));  // 1 + 153 * 1.5 -> 231 bytes
    ASSERT_TRUE(fits);
    EXPECT_EQ(pool.top(), StringPool::kSize + 1);
    EXPECT_EQ(pool.fetch(*fits).size(), 231u);
    EXPECT_FALSE(pool.store("x"));
    pool.reset();
    EXPECT_EQ(pool.store("x"), std::optional<std::uint16_t>(1));
}

}  // namespace
}  // namespace karsel::menutool
