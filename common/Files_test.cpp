// The file layer on real temporary folders: full path names, the open-file table and its
// statuses, the single-floppy refusal, .DB deletes, sharing modes, temporary files and breaks.
#include "common/DOSCALL.h"
#include "common/Files.h"
#include "common/FilesAux.h"
#include "common/INT23.h"
#include "platform/Break.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace karsel::common {
namespace {

using karsel::testing::TestFolder;

// Checks the file layer from its public calls down to the bytes on the host. A FilesFolder gives
// each test that touches files a fresh C:, and environment variables describe the other drives,
// the DOS version and the sharing. The layer has to be restarted after such a change, which
// Setting does. File status, break flag and environment are shared by the whole process, so tests
// reset the status or flag where a stale value could mislead, and unset their variables at the
// end.
std::span<const std::uint8_t> BytesOf(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// A temporary folder as C: with the file layer started afresh on it.
struct FilesFolder : TestFolder {
    // The base folder is set up before this restart runs, and the restart in the destructor runs
    // before the base is torn down, so both happen while the folder object is whole.
    FilesFolder() { FilesRestart(); }
    ~FilesFolder() { FilesRestart(); }
    // The value is stored first and the restart follows, so the layer starts with it. Variables
    // set by a plain setenv just before are covered by the same restart.
    void Setting(const char* name, const std::string& value)
    {
        TestFolder::setting(name, value);
        FilesRestart();
    }
};

// Folds path and status into one string, so a table row can expect either: "q:x" gives "status 15"
// where a good name gives its path.
std::string FullPath(std::string_view name)
{
    String path;
    FullPathName(String(name), path);
    return FileStatus() == 0 ? path.str() : "status " + std::to_string(FileStatus());
}

TEST(Files, FullPathNames)
{
    FilesFolder t;
    t.put("Sub/x");
    t.put("floppy/x");
    t.Setting("KARSEL_DRIVE_A", t.path("floppy"));
    struct Case {
        const char* name;
        const char* full;
    } cases[] = {
        {"seed.mu", "C:\\SEED.MU"},
        {"sub/inner.txt", "C:\\SUB\\INNER.TXT"},
        {"\\a\\b", "C:\\A\\B"},
        {"/tmp/x/seed.mu", "C:\\TMP\\X\\SEED.MU"},
        {"*.mu", "C:\\*.MU"},
        {"a:disk.id", "A:\\DISK.ID"},
        {"c:\\Dir\\", "C:\\DIR\\"},
        {"q:x", "status 15"},
    };
    for (const Case& c : cases) EXPECT_EQ(FullPath(c.name), c.full) << c.name;
    // From here relative names start in SUB, so "x" becomes C:\SUB\X, while the leading backslash
    // in "\x" still means the root.
    EXPECT_TRUE(ChangeDir(String("sub")));
    EXPECT_EQ(FullPath("x"), "C:\\SUB\\X");
    EXPECT_EQ(FullPath("\\x"), "C:\\X");
    EXPECT_EQ(CurrentDrive(), 'C');  // naming another drive leaves the current one
    unsetenv("KARSEL_DRIVE_A");
}

TEST(Files, OpensHostFilesWhateverTheirCase)
{
    FilesFolder t;
    t.put("Seeds/Karsel.Mu", "MU");
    for (const char* name : {"seeds\\karsel.mu", "C:/SEEDS/KARSEL.MU", "Seeds/Karsel.Mu"}) {
        FileHandle h = OpenFile(String(name), FileMode::read);
        ASSERT_NE(h, kNoFile) << name;
        std::uint8_t buf[4];
        // The buffer holds 4 bytes and the file 2, so the count returned is what was read, not
        // what was asked for.
        EXPECT_EQ(ReadBytes(h, buf), 2u);
        CloseFile(h);
        EXPECT_EQ(h, kNoFile);
    }
    // A new file gets the upper-case name of the full path.
    FileHandle h = CreateFile(String("seeds/new.mu"));
    ASSERT_NE(h, kNoFile);
    CloseFile(h);
    // The folder that was already there keeps its spelling, Seeds; the new name alone is in upper
    // case.
    EXPECT_TRUE(t.exists("Seeds/NEW.MU"));
}

TEST(Files, Statuses)
{
    FilesFolder t;
    t.put("data.txt", "abc");
    // Three handles on one file stay open through the table, one for each access mode that the 93
    // and 94 rows need.
    FileHandle reader = OpenFile(String("data.txt"), FileMode::read);
    FileHandle shared = OpenFile(String("data.txt"), FileMode::readDenyNone);
    FileHandle writer = OpenFile(String("data.txt"), FileMode::write);
    ASSERT_TRUE(reader != kNoFile && shared != kNoFile && writer != kNoFile);
    // The 7 is there to be overwritten: it lets the later check on buf[0] show that failed reads
    // clear the first byte.
    std::uint8_t buf[10] = {7};
    struct Case {
        const char* what;
        std::function<void()> run;
        std::uint16_t status;
    } cases[] = {
        {"create with empty name", [] { (void)CreateFile(String("")); }, 2},
        {"open with empty name", [] { (void)OpenFile(String(""), FileMode::read); }, 2},
        {"open missing file", [] { (void)OpenFile(String("nosuch"), FileMode::read); }, 2},
        {"open in missing folder", [] { (void)OpenFile(String("nodir\\x"), FileMode::read); }, 3},
        {"delete with empty name", [] { (void)DeleteFile(String("")); }, 2},
        {"read bad handle", [&] { (void)ReadBytes(36, buf); }, 6},
        {"write bad handle", [] { WriteBytes(-1, BytesOf("x")); }, 6},
        {"size of bad handle", [] { (void)FileSize(40); }, 6},
        {"open on bad drive", [] { (void)OpenFile(String("Q:\\X"), FileMode::read); }, 15},
        {"write in mode 0", [&] { WriteBytes(reader, BytesOf("x")); }, 93},
        {"write in mode 3", [&] { WriteBytes(shared, BytesOf("x")); }, 93},
        {"read in mode 1", [&] { (void)ReadBytes(writer, buf); }, 94},
        {"read at end of file", [&] { SetFilePos(reader, 3); (void)ReadBytes(reader, buf); }, 89},
    };
    // The status is set to 0 before each row, so a row cannot pass on the status its predecessor
    // left. The last row moves to position 3 of a 3-byte file, which is its end.
    for (const Case& c : cases) {
        SetFileStatus(0);
        c.run();
        EXPECT_EQ(FileStatus(), c.status) << c.what;
    }
    EXPECT_EQ(buf[0], 0);  // every read clears the first byte
    EXPECT_EQ(t.get("data.txt"), "abc");
    FileHandle bad = 30;
    CloseFile(bad);
    EXPECT_EQ(FileStatus(), 6);
    EXPECT_EQ(bad, 30);  // an invalid handle is left as it was
    CloseFile(reader);
    CloseFile(shared);
    CloseFile(writer);
}

TEST(Files, ShortWriteIsStatus29)
{
    FilesFolder t;
    FileHandle h = CreateFile(String("out.dat"));
    ASSERT_NE(h, kNoFile);
    // The fault makes the second write to OUT.DAT come up short: "full" goes in whole, but of
    // "disk" one byte arrives, so size and position are 4 + 1 = 5.
    fault::set(*fault::parse("write:2=1@OUT.DAT"));
    WriteBytes(h, BytesOf("full"));
    EXPECT_EQ(FileStatus(), 0);
    WriteBytes(h, BytesOf("disk"));
    EXPECT_EQ(FileStatus(), fstatus::shortWrite);
    EXPECT_EQ(FileSize(h), 5u);
    EXPECT_EQ(GetFilePos(h), 5u);
    // Truncation cuts at the current position, so moving to 2 leaves "fu".
    SetFilePos(h, 2);
    TruncateFile(h);
    EXPECT_EQ(FileStatus(), 0);
    CloseFile(h);
    EXPECT_EQ(t.get("OUT.DAT"), "fu");
}

TEST(Files, TheThirtyEighthOpenFailsAndLeavesNoDosHandle)
{
    FilesFolder t;
    t.put("f.txt", "x");
    std::vector<FileHandle> handles;
    for (int i = 0; i < kOpenFileCount; ++i) {
        FileHandle h = OpenFile(String("f.txt"), FileMode::read);
        // Handles are handed out from 0 upwards with no gaps, so the loop fills the table exactly.
        ASSERT_EQ(h, i);
        handles.push_back(h);
    }
    int lastDos = DosHandleOf(handles.back());
    EXPECT_EQ(OpenFile(String("f.txt"), FileMode::read), kNoFile);
    EXPECT_EQ(FileStatus(), fstatus::tooManyFiles);
    EXPECT_EQ(CreateFile(String("g.txt")), kNoFile);
    EXPECT_EQ(FileStatus(), fstatus::tooManyFiles);
    // The DOS handle of the refused open was closed again: the next one is free.
    auto probe = dos::open("f.txt", 0);
    // Had the refused open kept its DOS handle, that one would be lastDos + 1 and this open would
    // get a higher number.
    EXPECT_EQ(probe.value, lastDos + 1);
    (void)dos::close(probe.value);
    // The loop takes references because CloseFile writes kNoFile back into the handle.
    for (FileHandle& h : handles) CloseFile(h);
    EXPECT_NE(OpenFile(String("f.txt"), FileMode::read), kNoFile);
}

TEST(Files, SingleFloppyRefusesTheOtherLetter)
{
    FilesFolder t;
    t.put("a/x", "a");
    t.put("b/x", "b");
    setenv("KARSEL_DRIVE_A", t.path("a").c_str(), 1);
    setenv("KARSEL_DRIVE_B", t.path("b").c_str(), 1);
    struct Case {
        const char* floppies;
        const char* logical;
        bool aOpens;
        bool bOpens;
    } cases[] = {
        {"1", "A", true, false},
        {"1", "B", false, true},
        {"2", "A", true, true},
    };
    for (const Case& c : cases) {
        // Set before the Setting call below, so that one restart picks up both the number of
        // floppies and the current letter.
        setenv("KARSEL_FLOPPIES", c.floppies, 1);
        t.Setting("KARSEL_FLOPPY_DRIVE", c.logical);
        for (auto [name, opens] : {std::pair{"A:\\X", c.aOpens}, std::pair{"b:x", c.bOpens}}) {
            FileHandle h = OpenFile(String(name), FileMode::read);
            EXPECT_EQ(h != kNoFile, opens) << c.floppies << c.logical << " " << name;
            if (!opens) {
                EXPECT_EQ(FileStatus(), fstatus::invalidDrive);
            }
            if (h != kNoFile) CloseFile(h);
        }
    }
    // The last table row left two floppies configured, and this call depends on that.
    SelectDrive('B');  // two drives: B can be made current
    EXPECT_EQ(FileStatus(), 0);
    setenv("KARSEL_FLOPPIES", "1", 1);
    t.Setting("KARSEL_FLOPPY_DRIVE", "A");
    // C is made current first, so that the refused move to B can be seen to leave the drive
    // unchanged.
    SelectDrive('C');
    SelectDrive('B');
    EXPECT_EQ(FileStatus(), fstatus::invalidDrive);
    EXPECT_EQ(CurrentDrive(), 'C');
    EXPECT_EQ(DosDriveClass('B'), DriveClass::notUsable);
    EXPECT_EQ(DosDriveClass('A'), DriveClass::removable);
    EXPECT_EQ(DosDriveClass('C'), DriveClass::fixed);
    for (const char* var : {"KARSEL_DRIVE_A", "KARSEL_DRIVE_B", "KARSEL_FLOPPIES", "KARSEL_FLOPPY_DRIVE"}) unsetenv(var);
}

TEST(Files, DeleteLeavesDatabaseFiles)
{
    FilesFolder t;
    t.put("KEEP.DB", "db");
    t.put("gone.txt", "x");
    // Deleting a .DB file reports success with status 0 although the file stays, so a caller
    // cannot learn from the result that it still exists.
    EXPECT_TRUE(DeleteFile(String("keep.db")));
    EXPECT_EQ(FileStatus(), 0);
    EXPECT_TRUE(t.exists("KEEP.DB"));
    EXPECT_TRUE(DeleteFile(String("gone.txt")));
    EXPECT_FALSE(t.exists("gone.txt"));
    EXPECT_FALSE(DeleteFile(String("gone.txt")));
    EXPECT_EQ(FileStatus(), 2);
}

TEST(Files, ModeFourWithAndWithoutSharing)
{
    FilesFolder t;
    t.put("menu.mu", "m");
    // With sharing, deny write keeps a second writer out.
    FileHandle first = OpenFile(String("menu.mu"), FileMode::readWriteDenyWrite);
    ASSERT_NE(first, kNoFile);
    EXPECT_EQ(OpenFile(String("menu.mu"), FileMode::readWrite), kNoFile);
    EXPECT_EQ(FileStatus(), dos::err::sharingViolation);
    EXPECT_TRUE(LockFile(first));
    CloseFile(first);  // also releases the lock

    // DOS 2 has no sharing: the access byte loses its sharing bits (DOS 2 would refuse 0x22).
    t.Setting("KARSEL_DOSVER", "2.11");
    first = OpenFile(String("menu.mu"), FileMode::readWriteDenyWrite);
    ASSERT_NE(first, kNoFile);
    FileHandle second = OpenFile(String("menu.mu"), FileMode::readWrite);
    EXPECT_NE(second, kNoFile);
    EXPECT_TRUE(LockFile(first));  // no lock without sharing, and that counts as done
    WriteBytes(second, BytesOf("M"));
    CommitFile(second);  // through a duplicate handle before DOS 3.30
    EXPECT_EQ(FileStatus(), 0);
    CloseFile(first);
    CloseFile(second);
    EXPECT_EQ(t.get("menu.mu"), "M");

    // DOS 5 without SHARE: the same.
    unsetenv("KARSEL_DOSVER");
    t.Setting("KARSEL_NOSHARE", "1");
    first = OpenFile(String("menu.mu"), FileMode::readWriteDenyWrite);
    second = OpenFile(String("menu.mu"), FileMode::readWrite);
    EXPECT_TRUE(first != kNoFile && second != kNoFile);
    CloseFile(first);
    CloseFile(second);
    unsetenv("KARSEL_NOSHARE");
}

TEST(Files, TemporaryFiles)
{
    FilesFolder t;
    t.put("tmp/1.$$$");
    String dir("tmp\\");
    SetTempDirectory(dir);
    String name;
    FileHandle h = CreateTempFile(name);
    ASSERT_NE(h, kNoFile);
    EXPECT_TRUE(name.view().starts_with("C:\\TMP\\")) << name.view();
    CloseFile(h);

    t.Setting("KARSEL_DOSVER", "2.11");
    // Setting restarted the file layer, so the temporary directory is given again. Under 2.11 the
    // name is built on the directory as passed, "tmp\", where the earlier call returned a full
    // path from C:.
    SetTempDirectory(dir);
    h = CreateTempFile(name);
    ASSERT_NE(h, kNoFile);
    EXPECT_EQ(name, "tmp\\2.$$$");  // 1.$$$ exists already
    CloseFile(h);
    EXPECT_TRUE(t.exists("tmp/2.$$$"));
    unsetenv("KARSEL_DOSVER");
}

TEST(Files, NameHelpers)
{
    struct Split {
        const char* name;
        const char* stem;
        const char* extension;
    } splits[] = {
        {"seed.mu", "seed", "mu"},      {"C:\\A.B\\SEED", "C:\\A.B\\SEED", ""},
        {"/home/a.b/seed", "/home/a.b/seed", ""}, {"x.tar.gz", "x.tar", "gz"},
        {"noext", "noext", ""},         {"dot.", "dot", ""},
    };
    for (const Split& s : splits) {
        String name(s.name);
        // Starting from "junk" shows that a name without an extension empties the variable instead
        // of leaving it as it was. The rows also show that the last dot counts, and that a dot in
        // a folder name does not.
        String ext("junk");
        SplitExtension(name, ext);
        EXPECT_EQ(name, s.stem) << s.name;
        EXPECT_EQ(ext, s.extension) << s.name;
    }
    String seed("/tmp/a.b/seed");
    DefaultExtension(seed, String("MU"));
    EXPECT_EQ(seed, "/tmp/a.b/seed.MU");
    // An extension that is already there wins, so the second call changes nothing.
    DefaultExtension(seed, String("XX"));
    EXPECT_EQ(seed, "/tmp/a.b/seed.MU");

    for (std::uint8_t c : {'"', '+', ',', '/', ';', '<', '=', '>', '[', ']', '|', ' ', '\x01'}) {
        // IsFileNameChar takes its argument by reference and may turn it to upper case, as the 'q'
        // below shows, so it gets a copy.
        std::uint8_t copy = c;
        EXPECT_FALSE(IsFileNameChar(copy)) << int(c);
    }
    std::uint8_t c = 'q';
    EXPECT_TRUE(IsFileNameChar(c));
    EXPECT_EQ(c, 'Q');
    c = 200;
    EXPECT_TRUE(IsFileNameChar(c));
}

TEST(Files, AttributesFoldersAndSearch)
{
    FilesFolder t;
    t.put("ro.txt", "x");
    t.put("fonts/b.tdf");
    t.put("fonts/A.TDF");
    // The attribute is set through dos directly, so IsReadOnly is tested against a state the file
    // layer did not make.
    ASSERT_EQ(dos::setAttributes("ro.txt", dos::attr::readOnly), 0);
    EXPECT_TRUE(IsReadOnly(String("RO.TXT")));
    EXPECT_FALSE(IsReadOnly(String("fonts\\a.tdf")));
    EXPECT_FALSE(IsReadOnly(String("nosuch")));
    EXPECT_FALSE(IsReadOnly(String("")));
    dos::FindState s;
    dos::FoundEntry e;
    std::vector<std::string> names;
    // FindFirst fills the state that FindNext continues from, so both need the same s. The loop
    // ends on the first false, which leaves noMoreFiles in the status.
    for (bool ok = FindFirst(String("fonts\\*.tdf"), 0, s, e); ok; ok = FindNext(s, e)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.TDF", "B.TDF"}));
    EXPECT_EQ(FileStatus(), dos::err::noMoreFiles);
    EXPECT_TRUE(MakeDir(String("new")));
    EXPECT_TRUE(ChangeDir(String("NEW")));
    String dir;
    EXPECT_TRUE(GetCurrentDir(0, dir));
    EXPECT_EQ(dir, "NEW");
    // Back to the root, because "new" and "old" are relative names and are to be found there.
    EXPECT_TRUE(ChangeDir(String("\\")));
    EXPECT_TRUE(RenameFile(String("new"), String("old")));
    EXPECT_TRUE(RemoveDir(String("old")));
    EXPECT_FALSE(RemoveDir(String("old")));
    EXPECT_EQ(FileStatus(), dos::err::pathNotFound);
    EXPECT_GT(DiskFree('C'), 0u);
    EXPECT_EQ(DiskFree('Q'), 0u);
    EXPECT_EQ(FileStatus(), dos::err::invalidDrive);
    EXPECT_FALSE(IsRemoteDrive('C'));
}

// The hooks are plain functions and cannot capture the test's variables, so folder, call count and
// token are passed through globals.
std::string hookFolder;
int hookCalls = 0;
// Maps the missing drive to hookFolder, reloads the settings so that the retry sees it, and
// returns true to ask for that retry. The token 77 is handed to the done hook afterwards.
bool MapDriveAndRetry(char letter, std::uint16_t& token)
{
    ++hookCalls;
    setenv((std::string("KARSEL_DRIVE_") + letter).c_str(), hookFolder.c_str(), 1);
    dos::reloadSettings();
    token = 77;
    return true;
}
std::uint16_t doneToken = 0;
void RememberToken(std::uint16_t token) { doneToken = token; }

TEST(Files, DriveHooksMayRetry)
{
    FilesFolder t;
    // Without hooks the unknown drive fails at once, which shows that the later success comes from
    // the hook.
    EXPECT_EQ(FullPath("M:X"), "status 15");
    hookFolder = t.root();
    SetDriveHooks(MapDriveAndRetry, RememberToken);
    EXPECT_EQ(FullPath("m:x"), "M:\\X");
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(doneToken, 77);
    // Hooks outlive the test, so they are removed here; otherwise a later test naming an unknown
    // drive would call them.
    SetDriveHooks(nullptr, nullptr);
    unsetenv("KARSEL_DRIVE_M");
}

TEST(Files, ConsoleDeviceReadsStopAtCtrlC)
{
    FilesFolder t;
    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode passes byte 3 through as data instead of raising SIGINT, and makes bytes readable
    // without a line end.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::string device(name);
    // The slave's folder becomes drive P, so the terminal can be opened by a DOS name like an
    // ordinary file.
    t.Setting("KARSEL_DRIVE_P", device.substr(0, device.rfind('/')));
    FileHandle h = OpenFile(String("P:\\" + device.substr(device.rfind('/') + 1)), FileMode::read);
    ASSERT_NE(h, kNoFile);
    ASSERT_EQ(::write(master, "xy", 2), 2);
    std::uint8_t buf[8];
    EXPECT_EQ(ReadBytes(h, std::span<std::uint8_t>(buf, 2)), 2u);  // a byte at a time until n are in
    EXPECT_EQ(buf[1], 'y');
    SetBreakFlag(false);
    ASSERT_EQ(::write(master, "ab\x03", 3), 3);
    // Ctrl-C discards the "ab" already read: the count is 0, the status says end of file and the
    // break flag is set.
    EXPECT_EQ(ReadBytes(h, buf), 0u);
    EXPECT_EQ(FileStatus(), fstatus::endOfFile);
    EXPECT_TRUE(BreakFlag());
    CloseFile(h);
    ::close(slave);
    ::close(master);
    unsetenv("KARSEL_DRIVE_P");
}

TEST(Files, CtrlBreakOnlySetsTheFlag)
{
    Int23Init();
    // Int23Init clears the flag only when it installs the handlers, so it is cleared here as well.
    SetBreakFlag(false);
    raise(SIGINT);  // Ctrl-C returns at once
    // The Ctrl-C handler does nothing, so the flag seen after poll comes from this signal.
    // Handlers must be in place first, since both signals end a process by default.
    raise(SIGQUIT);
    ctrlbreak::poll();
    EXPECT_TRUE(BreakFlag());
    Int23Done();
}

}  // namespace
}  // namespace karsel::common
