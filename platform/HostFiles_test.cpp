// Whole host files by path: names kept as given, folders made on the way, failures reported.
#include "platform/HostFiles.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace karsel::host {
namespace {

using testing::TestFolder;

TEST(HostFiles, WritesAndReadsBackUnderTheGivenName)
{
    TestFolder t;
    const Bytes bytes{0x00, 0x1A, 'a', 0xFF};
    ASSERT_TRUE(makeFolders(t.path("one/two")));
    ASSERT_TRUE(writeFile(t.path("one/two/lower.bin"), bytes));
    EXPECT_TRUE(t.exists("one/two/lower.bin"));
    EXPECT_EQ(readFile(t.path("one/two/lower.bin")), bytes);
    ASSERT_TRUE(writeFile(t.path("one/two/lower.bin"), Bytes{'x'}));
    EXPECT_EQ(t.get("one/two/lower.bin"), "x");
    // A link at the name is replaced, not written through.
    t.put("victim", "victim");
    std::filesystem::create_symlink(t.path("victim"), t.path("one/link"));
    ASSERT_TRUE(writeFile(t.path("one/link"), Bytes{'y'}));
    EXPECT_FALSE(std::filesystem::is_symlink(t.path("one/link")));
    EXPECT_EQ(t.get("one/link"), "y");
    EXPECT_EQ(t.get("victim"), "victim");
}

TEST(HostFiles, ReportsWhatCannotBeDone)
{
    TestFolder t;
    t.put("file", "text");
    EXPECT_FALSE(readFile(t.path("missing")));
    EXPECT_FALSE(writeFile(t.path("missing/out"), Bytes{'x'}));
    EXPECT_FALSE(makeFolders(t.path("file")));
    EXPECT_FALSE(makeFolders(t.path("file/below")));
    EXPECT_TRUE(makeFolders(t.root()));
}

} // namespace
} // namespace karsel::host
