// The new menu file on disk: the finish through the resource manager keeps the seed in its
// slot, patches the new file's header and defaults, and a file that fails is removed.
#include "menutool/SAMenuCloneFile.h"

#include <gtest/gtest.h>

#include "common/Files.h"
#include "common/RscFormat.h"
#include "common/RscMgrTypes.h"
#include "menutool/SAMUIFile.h"
#include "platform/TestFolder.h"
#include "tools/mkmenu/SeedFixture.h"

namespace karsel::menutool {
namespace {

using karsel::testing::TestFolder;

constexpr std::string_view kSeed =
    "sentence \"Basics;\" template 0\n"
    "base\nmenu\npick \"basics\" data 0102030405060708090a0b0c\n"
    "tree 700\nmenu\npick \"old\"\n";

std::string seedBytes(std::string_view text)
{
    std::string error;
    const std::optional<mkmenu::SeedImage> image = mkmenu::seedFromText(text, error);
    EXPECT_TRUE(image) << error;
    return image ? std::string(image->file.begin(), image->file.end()) : std::string();
}

// A fresh drive C: holding the seed, opened into resource slot 1.
class SAMenuCloneFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        common::FilesInit();
        folder.put("seed.mu", seedBytes(kSeed));
        seed = SeedFile::open("C:\\SEED.MU");
        ASSERT_TRUE(seed);
    }
    void TearDown() override
    {
        if (seed) seed->close();
    }

    TestFolder folder;
    std::unique_ptr<SeedFile> seed;
};

TEST_F(SAMenuCloneFile, FinishKeepsTheSeedRegistered)
{
    const common::ObjHandle seedSlot = common::RscState().slot[1];
    ASSERT_NE(seedSlot, 0);

    // The new file: a copy of the seed whose header gets a new tree count and defaults byte.
    std::unique_ptr<NewMenuFile> file = NewMenuFile::create("C:\\NEW.MU");
    ASSERT_TRUE(file);
    const std::string bytes = folder.get("seed.mu");
    ASSERT_TRUE(file->writeAt(0, std::span<const Byte>(reinterpret_cast<const Byte*>(bytes.data()), bytes.size())));
    MenuFileHeader header = seed->seed().header();
    header.trees[1].treeId = 701;
    Bytes defaults = seed->seed().defaults().bytes();
    defaults[0] ^= 0xFF;
    ASSERT_TRUE(file->finish(header, defaults));

    EXPECT_EQ(common::RscState().slot[1], seedSlot);
    EXPECT_EQ(common::RscState().slot[0], 0);
    const std::string written = folder.get("NEW.MU");
    ASSERT_EQ(written.size(), bytes.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) changed += bytes[i] != written[i];
    EXPECT_EQ(changed, 2u);  // the tree id's low byte and the defaults' first byte
    // The seed still reads through its slot.
    EXPECT_EQ(seed->seed().loadMenu(0).pickCount, 1u);
}

TEST_F(SAMenuCloneFile, FailuresLeaveNoFile)
{
    const MenuFileHeader& header = seed->seed().header();

    // Not a resource file of kind 0xDA01: the attach fails, the slots stay as they were.
    const common::ObjHandle seedSlot = common::RscState().slot[1];
    std::unique_ptr<NewMenuFile> file = NewMenuFile::create("C:\\BAD.MU");
    ASSERT_TRUE(file);
    const Byte junk[] = {1, 2, 3};
    ASSERT_TRUE(file->writeAt(0, junk));
    EXPECT_FALSE(file->finish(header, seed->seed().defaults().bytes()));
    EXPECT_EQ(common::RscState().slot[1], seedSlot);
    file->discard();
    EXPECT_FALSE(folder.exists("BAD.MU"));

    // The bytes go to the file in one write at the finish: a failure of that write, whole or
    // short, fails the finish and leaves no file.
    const std::string bytes = folder.get("seed.mu");
    const std::span<const Byte> seedCopy(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
    for (const char* rule : {"write:1@SHORT.MU", "write:1=0@SHORT.MU", "seek:1@SHORT.MU"}) {
        SCOPED_TRACE(rule);
        fault::set(*fault::parse(rule));
        file = NewMenuFile::create("C:\\SHORT.MU");
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->writeAt(0, seedCopy));
        EXPECT_FALSE(file->finish(header, seed->seed().defaults().bytes()));
        file->discard();
        EXPECT_FALSE(folder.exists("SHORT.MU"));
        fault::clear();
    }
}

}  // namespace
}  // namespace karsel::menutool
