// The catalogue and list file rewrites on real files, with failures made by the fault hook.
#include "fontinst/shared/CatalogueFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/Fault.h"

namespace karsel::fontinst {
namespace {

namespace fs = std::filesystem;

// Runs the catalogue and list-file rewrites and the whole-file reads on real files and compares
// the bytes on disk with what they should be. A test writes its inputs with put, calls the code,
// then reads back with get and lists the folder with names, so a staged file left behind shows as
// an extra name. Failures are forced through the fault hook, whose rules are state outside the
// fixture; SetUp and TearDown therefore both clear them. Each test works in a fresh folder of its
// own.
class CatalogueFileTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A folder of its own: other builds may run the same test at the same time.
        dir_ = fs::path(::testing::TempDir()) /
               ("catfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(std::random_device{}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fault::clear();
        dos::reloadSettings();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once and skips any clearing further down, so the
        // rules are dropped here as well.
        fault::clear();
        fs::remove_all(dir_);
    }
    std::string path(std::string_view name) const { return (dir_ / name).string(); }
    void put(std::string_view name, const Bytes& b) const
    {
        // Binary mode keeps CR LF and control bytes as given. The stream is a temporary, so the
        // file is flushed and closed when this statement ends, before the code under test opens
        // it.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    Bytes get(std::string_view name) const
    {
        // A file that cannot be opened comes back as empty bytes, so get alone cannot tell a
        // missing file from an empty one; names() can.
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void faults(std::string_view rules) { fault::set(fault::parse(rules).value()); }
    // The names in the folder, so that a staged file left behind shows.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting makes two listings comparable with ==.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

CatalogueRecord rec(std::string_view name, std::uint16_t kind, std::int16_t number)
{
    CatalogueRecord r;
    r.setName(name, 17);
    r.kind = kind;
    r.number = number;
    return r;
}

// H, of another kind, stands after the two scalable records on purpose: a scalable insertion fails
// with cannotUpdate when the run of that kind reaches the end of the catalogue.
const CatalogueRecord kRecords[] = {rec("A", kScalableKind, 700), rec("B", kScalableKind, 710), rec("H", 3, 1)};

TEST_F(CatalogueFileTest, InsertsThroughAStagedFileThatIsGoneAfterwards)
{
    const Bytes old = makeCatalogue(kRecords);
    put("FONTS.FNX", old);
    const std::vector<std::string> only{"FONTS.FNX"};
    const CatalogueRecord r = rec("R", kScalableKind, 720);
    ASSERT_EQ(updateCatalogue(path("FONTS.FNX"), r, InsertRule::scalable), CatalogueStatus::ok);
    // The expected bytes come from insertScalableRecord itself, so this checks the file handling
    // around the insertion and not where the record goes.
    EXPECT_EQ(get("FONTS.FNX"), insertScalableRecord(old, r).file);
    EXPECT_EQ(names(), only);
    // Again: identical now, nothing changes.
    const Bytes now = get("FONTS.FNX");
    // The edit reports nothing added this time, so updateCatalogue returns ok before it writes
    // anything, and the staged file it had already made goes with its owner.
    ASSERT_EQ(updateCatalogue(path("FONTS.FNX"), r, InsertRule::scalable), CatalogueStatus::ok);
    EXPECT_EQ(get("FONTS.FNX"), now);
    EXPECT_EQ(names(), only);
    // The outline installer's rule.
    ASSERT_EQ(updateCatalogue(path("FONTS.FNX"), rec("O", kOutlineKind, 710), InsertRule::outline), CatalogueStatus::ok);
    // The file held four records before this insertion and holds five now, so index 3 means that
    // exactly one record follows O. at() throws if there are fewer, where [] would read past the
    // end.
    EXPECT_EQ(readCatalogue(get("FONTS.FNX")).records.at(3).name, "O");
    EXPECT_EQ(names(), only);
}

TEST_F(CatalogueFileTest, SeveralRecordsGoInOneAfterTheOtherInOneRewrite)
{
    // 705 goes before the host record H (no record has its number), the second 710 right after
    // B, and A again is already there: the file is what three single insertions give.
    const Bytes old = makeCatalogue(kRecords);
    put("FONTS.FNX", old);
    const CatalogueRecord recs[] = {rec("X", kScalableKind, 705), rec("Y", kScalableKind, 710), kRecords[0]};
    Bytes want = old;
    for (const CatalogueRecord& r : recs) {
        // Each insertion starts from the bytes the one before left, as updateCatalogue does. For
        // the repeated A, added is false and the bytes in want stay as they are.
        CatalogueEdit e = insertScalableRecord(want, r);
        ASSERT_EQ(e.status, CatalogueStatus::ok);
        if (e.added) want = e.file;
    }
    ASSERT_EQ(updateCatalogue(path("FONTS.FNX"), recs, InsertRule::scalable), CatalogueStatus::ok);
    EXPECT_EQ(get("FONTS.FNX"), want);
    // Three records at the start plus X and Y; the repeated A adds none.
    EXPECT_EQ(readCatalogue(want).records.size(), 5u);
    // A failure on the way leaves the old catalogue: the run of kind 6 reaching the end.
    const CatalogueRecord sixes[] = {rec("A", kScalableKind, 700)};
    put("FONTS.FNX", makeCatalogue(sixes));
    // The edit's status is returned before the staged file is written or committed, so not even
    // part of the list reaches the catalogue.
    EXPECT_EQ(updateCatalogue(path("FONTS.FNX"), recs, InsertRule::scalable), CatalogueStatus::cannotUpdate);
    EXPECT_EQ(get("FONTS.FNX"), makeCatalogue(sixes));
}

TEST_F(CatalogueFileTest, EveryFailureLeavesTheOldCatalogue)
{
    struct Case {
        const char* what;
        CatalogueStatus want;
        const char* faults;
        // Takes the fixture as a parameter and uses put and path through it. That needs those
        // members public: a test body belongs to a derived class, which may not reach protected
        // members through a base reference.
        std::function<void(CatalogueFileTest&)> setUp;
    };
    const Bytes good = makeCatalogue(kRecords);
    const CatalogueRecord runToEnd[] = {rec("A", kScalableKind, 700)};
    // The number after a fault's operation picks which such call fails. The rewrite writes the
    // header first and the records second, so write:1 must end in cannotWriteHeader and write:2 in
    // cannotUpdate.
    const Case cases[] = {
        {"too large to hold", CatalogueStatus::noMemory, "",
         [&](CatalogueFileTest& t) {
             t.put("FONTS.FNX", good);
             // One byte over the limit is the smallest size refused: the read compares the length
             // with the maximum before it reserves memory, and its error 8 becomes noMemory.
             fs::resize_file(t.path("FONTS.FNX"), kCatalogueMaxSize + 1);
         }},
        {"no catalogue", CatalogueStatus::cannotOpen, "", [](CatalogueFileTest&) {}},
        {"catalogue is a folder", CatalogueStatus::cannotOpen, "",
         [](CatalogueFileTest& t) { fs::create_directory(t.path("FONTS.FNX")); }},
        {"new catalogue cannot be made", CatalogueStatus::cannotCreateTemp, "create:1@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        {"short header", CatalogueStatus::cannotRead, "",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", Bytes(good.begin(), good.begin() + 100)); }},
        {"read fails", CatalogueStatus::cannotRead, "read:1=0@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        {"header write short", CatalogueStatus::cannotWriteHeader, "write:1@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        {"record write short (a crash mid-rewrite)", CatalogueStatus::cannotUpdate, "write:2=40@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        {"commit fails", CatalogueStatus::cannotUpdate, "commit:1@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        // The first close is the old catalogue's, after it was read.
        {"close fails", CatalogueStatus::cannotUpdate, "close:2@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        {"rename fails", CatalogueStatus::cannotUpdate, "rename:1@FONTS.FNX",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", good); }},
        {"read-only catalogue is not replaced", CatalogueStatus::cannotUpdate, "",
         [&](CatalogueFileTest& t) {
             t.put("FONTS.FNX", good);
             // When staging fails, updateCatalogue looks at the catalogue's attributes and reports
             // cannotUpdate for a read-only one, in place of cannotCreateTemp.
             fs::permissions(t.path("FONTS.FNX"), fs::perms::owner_write | fs::perms::group_write |
                                                      fs::perms::others_write, fs::perm_options::remove);
         }},
        {"no record after the kind-6 run", CatalogueStatus::cannotUpdate, "",
         [&](CatalogueFileTest& t) { t.put("FONTS.FNX", makeCatalogue(runToEnd)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases leave a folder named FONTS.FNX or a read-only file behind, which would spoil the
        // next case, so each starts from an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.setUp(*this);
        // False for the missing catalogue and for the folder of that name; those two cases are
        // judged by the status and the list of names alone.
        const bool hadCatalogue = fs::is_regular_file(path("FONTS.FNX"));
        const Bytes before = hadCatalogue ? get("FONTS.FNX") : Bytes{};
        const std::vector<std::string> namesBefore = names();
        if (*c.faults) faults(c.faults);
        EXPECT_EQ(updateCatalogue(path("FONTS.FNX"), rec("R", kScalableKind, 720), InsertRule::scalable), c.want);
        fault::clear();
        if (hadCatalogue) {
            EXPECT_EQ(get("FONTS.FNX"), before);
        }
        EXPECT_EQ(names(), namesBefore);
    }
}

TEST_F(CatalogueFileTest, ListFileAppends)
{
    // The lone blank is the trailer. Each append puts its line before it, so two appends end in
    // one blank and not two.
    put("SCALINST.DAT", Bytes{' '});
    ASSERT_TRUE(appendListFile(path("SCALINST.DAT"), "A.SKF|R|M|N|A|A|700|AAR0", ListTrailer::space));
    ASSERT_TRUE(appendListFile(path("SCALINST.DAT"), "B.SKF|R|M|N|B|B|710|BBR0", ListTrailer::space));
    const Bytes b = get("SCALINST.DAT");
    EXPECT_EQ(std::string(b.begin(), b.end()), "A.SKF|R|M|N|A|A|700|AAR0\r\nB.SKF|R|M|N|B|B|710|BBR0\r\n ");
    const std::vector<std::string> only{"SCALINST.DAT"};
    EXPECT_EQ(names(), only);
    // Appending does not create a list file: the failed read of the old one already gives false.
    EXPECT_FALSE(appendListFile(path("MISSING.DAT"), "x", ListTrailer::space));
    faults("write:1@SCALINST.DAT");
    EXPECT_FALSE(appendListFile(path("SCALINST.DAT"), "C.SKF|R|M|N|C|C|720|CCR0", ListTrailer::space));
    fault::clear();
    EXPECT_EQ(get("SCALINST.DAT"), b);
    EXPECT_EQ(names(), only);
}

// One buffer read file after file: each read gives that file's bytes alone, whether the buffer
// grows for it or holds more from an earlier, longer file; a failed read gives nothing.
TEST_F(CatalogueFileTest, KeptBufferReadsEachFileWhole)
{
    // Byte i is seed + 7 * i modulo 256, so seed 1 starts 1, 8, 15. Files with different seeds
    // differ at every position, which exposes bytes left from an earlier read.
    auto pattern = [](std::size_t n, Byte seed) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>(seed + i * 7);
        return b;
    };
    // The order matters: the sizes shrink, reach zero, jump to 200000 and drop back to 3000, so
    // the buffer both grows and holds more than the file needs.
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {{"MID.BIN", pattern(3000, 1)}, {"SHORT.BIN", pattern(10, 2)}, {"EMPTY.BIN", {}},
                 {"LONG.BIN", pattern(200000, 3)}, {"MID2.BIN", pattern(3000, 4)}};
    FileBuffer buffer;
    for (const auto& f : files) {
        put(f.name, f.bytes);
        ASSERT_EQ(buffer.readWhole(path(f.name)), dos::err::none) << f.name;
        const auto got = buffer.bytes();
        EXPECT_EQ(Bytes(got.begin(), got.end()), f.bytes) << f.name;
    }
    // readWhole empties the buffer before it opens the file, so the bytes of MID2.BIN must be gone
    // although nothing was read.
    EXPECT_EQ(buffer.readWhole(path("NONE.BIN")), dos::err::fileNotFound);
    EXPECT_TRUE(buffer.bytes().empty());
    EXPECT_EQ(buffer.readWhole(path("LONG.BIN"), 1000), 8) << "over the size limit";
    EXPECT_TRUE(buffer.bytes().empty());
}

}  // namespace
}  // namespace karsel::fontinst
