// Whole host files by path: names kept as given, folders made on the way, failures reported.
#include "platform/HostFiles.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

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

// The names in the folder, staged files included.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostFiles, AStagedFileTakesWritesAsTheyComeAndReplacesTheTargetOnlyAtCommit)
{
    TestFolder t;
    // Pieces smaller and larger than the buffer, and one that ends exactly on it.
    const Bytes big(200000, 0xA5), exact(65536 - 5, 0x5A);
    Bytes want{'h', 'e', 'a', 'd', '!'};
    want.insert(want.end(), exact.begin(), exact.end());
    want.insert(want.end(), big.begin(), big.end());
    want.push_back('z');
    enum class End { commit, abandon, destroy };
    for (End end : {End::commit, End::abandon, End::destroy}) {
        t.put("out.rec", "old output");
        {
            StagedFile out;
            ASSERT_TRUE(out.open(t.path("out.rec")));
            EXPECT_TRUE(out.write(std::span<const Byte>(want).first(5)));
            EXPECT_TRUE(out.write(exact));
            EXPECT_TRUE(out.write(big));
            EXPECT_TRUE(out.write(std::span<const Byte>(want).last(1)));
            // Until the commit the target is the old file, and the new one stands beside it.
            EXPECT_EQ(t.get("out.rec"), "old output");
            EXPECT_EQ(namesIn(t.root()).size(), 2u);
            if (end == End::commit)
                ASSERT_TRUE(out.commit());
            else if (end == End::abandon)
                out.abandon();
        }
        EXPECT_EQ(namesIn(t.root()), std::vector<std::string>{"out.rec"});
        if (end == End::commit)
            EXPECT_EQ(readFile(t.path("out.rec")), want);
        else
            EXPECT_EQ(t.get("out.rec"), "old output");
    }
    // Nothing can be written or committed once the output has ended, nor before it began.
    StagedFile out;
    EXPECT_FALSE(out.write(Bytes{'x'}));
    EXPECT_FALSE(out.commit());
    EXPECT_FALSE(out.open(t.path("missing/out.rec")));
    EXPECT_EQ(t.get("out.rec"), "old output");
}

TEST(HostFiles, AnExitInTheMiddleOfAnOutputLeavesTheOldFileAndNoStagedFile)
{
    TestFolder t;
    t.put("out.rec", "old output");
    EXPECT_TRUE(karsel::testing::exitsInTheMiddle([&t] {
        alignas(StagedFile) static unsigned char storage[sizeof(StagedFile)];
        auto* out = new (storage) StagedFile;
        return out->open(t.path("out.rec")) && out->write(Bytes(100000, 'n')) && namesIn(t.root()).size() == 2;
    }));
    EXPECT_EQ(t.get("out.rec"), "old output");
    EXPECT_EQ(namesIn(t.root()), std::vector<std::string>{"out.rec"});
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
