// Making .MP files from menu resource files on real files: the selection, the byte copy in
// chunks, and the result and status of each failure.
#include "menucomp/MpMgr.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Files.h"
#include "common/RscFormat.h"
#include "common/Startup.h"
#include "platform/TestFolder.h"

using namespace karsel;
using common::RscEntry;
using karsel::menucomp::MakeMpFile;
using karsel::menucomp::MpResult;

namespace {

class MpMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        common::StartFoundation(0, nullptr, common::HeapChoice::relocating);
        common::FilesRestart();
    }

    static Bytes pattern(std::size_t n, Byte seed)
    {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>(seed + i * 7);
        return b;
    }

    void putMenuFile(const std::string& name, const common::RscFileBuilder& builder)
    {
        const Bytes bytes = builder.finish();
        folder.put(name, std::string(bytes.begin(), bytes.end()));
    }

    // The .MP file parsed; fails the test when it is no menu resource file.
    common::RscImage readMp(const std::string& name, Bytes& bytes)
    {
        const std::string text = folder.get(name);
        bytes.assign(text.begin(), text.end());
        auto image = common::ParseRscFile(bytes, common::kMenuFileKind);
        EXPECT_TRUE(image.has_value()) << name;
        return image.value_or(common::RscImage{});
    }

    MpResult make(const char* source, const char* target)
    {
        return MakeMpFile(common::String(source), common::String(target));
    }

    karsel::testing::TestFolder folder;
};

}  // namespace

TEST_F(MpMgrTest, CopiesTheRunTimeResourcesInDirectoryOrder)
{
    common::RscFileBuilder mu(common::kMenuFileKind);
    mu.add(0, 9, pattern(296, 1));       // menu file header: stays behind
    mu.add(1, 9, pattern(40, 2));
    mu.add(2, 8, pattern(5, 3));         // character tables with another id: dropped
    mu.add(16001, 10, pattern(12, 4));
    mu.add(0, 10, pattern(3, 5));        // value with id 0: dropped
    mu.add(1, 8, pattern(101, 6));
    mu.add(0xFFFF, 9, pattern(9, 7));    // ids are unsigned
    mu.add(1, 9, pattern(4, 8));         // a duplicate pair is copied as it is
    mu.add(5, 11, pattern(6, 9));        // other types stay behind
    mu.add(7, 9, {});                    // an empty resource
    putMenuFile("SRC/KARSEL.MU", mu);
    folder.put("OUT/.keep");

    ASSERT_EQ(make("C:\\SRC\\KARSEL.MU", "C:\\OUT"), MpResult::made);
    EXPECT_EQ(common::FileStatus(), 0);

    Bytes mp;
    const common::RscImage image = readMp("OUT/KARSEL.MP", mp);
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {1, 9}, {16001, 10}, {1, 8}, {0xFFFF, 9}, {1, 9}, {7, 9}};
    ASSERT_EQ(image.entries.size(), expected.size());
    const std::vector<Bytes> data = {pattern(40, 2), pattern(12, 4), pattern(101, 6),
                                     pattern(9, 7),  pattern(4, 8),  {}};
    std::uint32_t offset = 8;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RscEntry& e = image.entries[i];
        EXPECT_EQ(std::make_pair(e.id, e.type), expected[i]) << i;
        EXPECT_EQ(e.offset, offset) << "data lies contiguously after the header";
        const auto bytes = common::RscEntryBytes(mp, e);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), data[i]) << i;
        offset += e.length;
    }
    EXPECT_EQ(image.header.directoryOffset, offset);
    EXPECT_EQ(mp.size(), offset + 12 * expected.size());
}

TEST_F(MpMgrTest, NothingToCopyGivesTheEmptyFileAndNoTargetMeansTheCurrentDirectory)
{
    common::RscFileBuilder mu(common::kMenuFileKind);
    mu.add(0, 9, pattern(296, 1));
    putMenuFile("MENU.MU", mu);
    ASSERT_EQ(make("MENU.MU", ""), MpResult::made);
    EXPECT_EQ(folder.get("MENU.MP"), std::string("\x08\0\0\0\0\0\x01\xDA", 8));
}

TEST_F(MpMgrTest, LargeResourcesAreCopiedInChunksOf1024Bytes)
{
    common::RscFileBuilder mu(common::kMenuFileKind);
    mu.add(3, 9, pattern(3000, 11));
    putMenuFile("BIG.MU", mu);
    // Writes on the .MP file: the empty header, then the chunks, then header and directory at
    // the close. A third chunk of exactly 952 bytes passes a 952-byte limit and fails a 951 one.
    struct Case {
        const char* fault;
        MpResult result;
        std::uint16_t status;
    };
    const Case cases[] = {{"write:2=1024@BIG.MP", MpResult::made, 0},
                          {"write:2=1023@BIG.MP", MpResult::targetFailed, 29},
                          {"write:3=1024@BIG.MP", MpResult::made, 0},
                          {"write:4=952@BIG.MP", MpResult::made, 0},
                          {"write:4=951@BIG.MP", MpResult::targetFailed, 29},
                          // The closing writes the header and the directory: a full disk or a
                          // failed close there leaves a damaged file, which is a failure too.
                          {"write:5=0@BIG.MP", MpResult::targetFailed, 29},
                          {"write:6=11@BIG.MP", MpResult::targetFailed, 29},
                          {"close:1@BIG.MP", MpResult::targetFailed, 31},
                          // Putting the finished file in place of an old one.
                          {"commit:1@BIG.MP", MpResult::targetFailed, 31},
                          {"rename:1@BIG.MP", MpResult::targetFailed, 5}};
    for (const Case& c : cases) {
        fault::set(*fault::parse(c.fault));
        EXPECT_EQ(make("BIG.MU", ""), c.result) << c.fault;
        EXPECT_EQ(common::FileStatus(), c.status) << c.fault;
    }
    fault::clear();
    ASSERT_EQ(make("BIG.MU", ""), MpResult::made);
    Bytes mp;
    const common::RscImage image = readMp("BIG.MP", mp);
    ASSERT_EQ(image.entries.size(), 1u);
    const auto bytes = common::RscEntryBytes(mp, image.entries[0]);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), pattern(3000, 11));
}

TEST_F(MpMgrTest, FailuresKeepTheStatusOfTheFailure)
{
    common::RscFileBuilder mu(common::kMenuFileKind);
    mu.add(1, 9, pattern(10, 1));
    putMenuFile("GOOD.MU", mu);
    folder.put("TEXT.MU", "not a resource file");
    common::RscFileBuilder other(0x00DA);
    putMenuFile("OTHER.MU", other);

    struct Case {
        const char* source;
        const char* target;
        MpResult result;
        std::uint16_t status;
    };
    const Case cases[] = {
        {"NOSUCH.MU", "", MpResult::sourceFailed, 2},
        {"NODIR\\X.MU", "", MpResult::sourceFailed, 3},
        {"TEXT.MU", "", MpResult::sourceFailed, 92},
        {"OTHER.MU", "", MpResult::sourceFailed, 92},  // kind 0x00DA is not 0xDA01
        {"GOOD.MU", "C:\\NODIR", MpResult::targetFailed, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make(c.source, c.target), c.result) << c.source;
        EXPECT_EQ(common::FileStatus(), c.status) << c.source;
    }
    // The source is only read: its bytes never change.
    const Bytes goodBytes = mu.finish();
    EXPECT_EQ(folder.get("GOOD.MU"), std::string(goodBytes.begin(), goodBytes.end()));
}
