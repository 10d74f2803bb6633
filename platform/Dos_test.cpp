// The DOS layer on real temporary folders: name mapping, file services and their error
// numbers, sharing and locks, find first/next, directories, critical errors and faults.
#include "base/Bytes.h"
#include "platform/Bios.h"
#include "platform/Dos.h"
#include "platform/Fault.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace karsel::dos {
namespace {

using testing::TestFolder;

// Reads from the current position in 64-byte pieces until a read returns no bytes, and so leaves
// the position at the end. A failed read ends the loop just like the end of the file, so the
// caller notices it only through the text that is missing.
std::string readAll(Handle h)
{
    std::string out;
    std::uint8_t buf[64];
    for (;;) {
        auto r = read(h, buf);
        if (!r.ok() || r.value == 0) break;
        out.append(reinterpret_cast<const char*>(buf), r.value);
    }
    return out;
}

TEST(DosNames, MapsEachComponentIgnoringCase)
{
    TestFolder t;
    t.put("Data.txt");
    t.put("Sub/Inner.TXT");
    // The folder holds abc and ABC side by side, which needs a host file system that tells case
    // apart. The name both\Abc matches neither exactly; 'B' (0x42) sorts before 'b' (0x62), so it
    // has to lead to both/ABC.
    t.put("both/abc");
    t.put("both/ABC");
    struct Case {
        const char* name;
        std::string host;  // relative to the folder; empty when an error is expected
        Error error;
    } cases[] = {
        {"C:\\DATA.TXT", "Data.txt", 0},
        {"data.txt", "Data.txt", 0},
        {"C:/sub/inner.txt", "Sub/Inner.TXT", 0},
        {"\\SUB\\..\\data.TXT", "Data.txt", 0},
        {"sub\\.\\INNER.txt", "Sub/Inner.TXT", 0},
        {"both\\abc", "both/abc", 0},     // exact case wins
        {"both\\ABC", "both/ABC", 0},
        {"both\\Abc", "both/ABC", 0},     // otherwise the first in byte order
        {"C:\\new.txt", "new.txt", 0},    // a missing last name is kept as given
        {"C:\\NOSUCH\\X", "", err::pathNotFound},
        {"C:\\DATA.TXT\\X", "", err::pathNotFound},
        {"..\\X", "", err::pathNotFound},
        {"Q:\\X", "", err::invalidDrive},
        {"1:X", "", err::invalidDrive},
        {"", "", err::fileNotFound},
    };
    // The host path is compared only in rows that expect success; for the others the error number
    // is the whole result.
    for (const Case& c : cases) {
        auto r = hostPath(c.name);
        EXPECT_EQ(r.error, c.error) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(r.value, t.path(c.host)) << c.name;
        }
    }
}

TEST(DosNames, CurrentDirectoryComesFromTheHost)
{
    TestFolder t;
    t.put("Work/Deep/f.txt", "x");
    // The working folder belongs to the whole process, so it is put back at the end. The checks
    // between are EXPECT, not ASSERT: a failed one lets the test run on to that step.
    std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(t.path("Work/Deep"));
    // The settings are kept once read, so each change of the working folder needs a reload before
    // the current drive and directory follow it.
    reloadSettings();
    EXPECT_EQ(currentDrive(), 'C');
    EXPECT_EQ(currentDirectory().value, "WORK\\DEEP");
    // fullName puts the upper-case current directory before the name but leaves the name's own
    // case alone, whereas dosNameOf below gives everything in upper case.
    EXPECT_EQ(fullName("f.txt").value, "C:\\WORK\\DEEP\\f.txt");
    EXPECT_EQ(fullName("\\top").value, "C:\\top");
    EXPECT_EQ(hostPath("F.TXT").value, t.path("Work/Deep/f.txt"));
    EXPECT_EQ(dosNameOf("f.txt"), "C:\\WORK\\DEEP\\F.TXT");

    // Names relative to the working folder lead into it, also when a parent holds its name in
    // another case that comes first in byte order.
    t.put("work/Deep/g.txt", "y");
    // WORK now fits two host folders, and 'W' sorts before 'w'. Resolving by byte order alone
    // would end in Work/Deep, which holds only f.txt, so g.txt is found only if the real working
    // folder takes precedence.
    std::filesystem::current_path(t.path("work/Deep"));
    reloadSettings();
    EXPECT_EQ(currentDirectory().value, "WORK\\DEEP");
    EXPECT_EQ(hostPath("G.TXT").value, t.path("work/Deep/g.txt"));
    // Going up and down again by name must come back to the same host folder, although the path is
    // now spelled out component by component.
    EXPECT_EQ(hostPath("..\\DEEP\\g.txt").value, t.path("work/Deep/g.txt"));
    std::filesystem::current_path(saved);
    reloadSettings();
}

TEST(DosNames, LongestMappedFolderIsTheCurrentDrive)
{
    TestFolder t;
    // This folder lies inside the one that C: stands for, so the working folder belongs to both
    // drives. A: wins because its host path is the longer match, and being its root, the current
    // directory is empty.
    t.put("floppy/SETUP", "x");
    TestFolder::setting("KARSEL_DRIVE_A", t.path("floppy"));
    std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(t.path("floppy"));
    reloadSettings();
    EXPECT_EQ(currentDrive(), 'A');
    EXPECT_EQ(currentDirectory().value, "");
    EXPECT_EQ(dosNameOf(t.path("floppy/SETUP")), "A:\\SETUP");
    // The file does not have to exist: the name is worked out from the path, and only C: covers
    // this one.
    EXPECT_EQ(dosNameOf(t.path("other")), "C:\\OTHER");
    std::filesystem::current_path(saved);
    unsetenv("KARSEL_DRIVE_A");
}

TEST(DosFiles, CreateWriteSeekReadClose)
{
    TestFolder t;
    auto h = create("C:\\OUT.DAT");
    ASSERT_TRUE(h.ok());
    // DOS keeps handles 0 to 4 for the standard devices, so the first one a file can get is 5.
    EXPECT_GE(h.value, 5);
    EXPECT_EQ(write(h.value, asBytes("hello world")).value, 11u);
    EXPECT_EQ(seek(h.value, 0, SeekFrom::end).value, 11u);
    // Offset 6 of "hello world" is just behind the space, so what is left to read is "world".
    EXPECT_EQ(seek(h.value, 6, SeekFrom::start).value, 6u);
    EXPECT_EQ(readAll(h.value), "world");
    std::uint8_t b[10];
    // Reading at the end of the file is a success with a count of 0, not an error; readAll relies
    // on this to stop.
    auto atEnd = read(h.value, b);
    EXPECT_TRUE(atEnd.ok());
    EXPECT_EQ(atEnd.value, 0u);
    // truncate cuts at the current position, so the seek to 5 decides what stays: the first five
    // bytes, "hello".
    EXPECT_EQ(seek(h.value, 5, SeekFrom::start).value, 5u);
    EXPECT_EQ(truncate(h.value), 0);
    EXPECT_EQ(commit(h.value), 0);
    EXPECT_EQ(close(h.value), 0);
    EXPECT_EQ(t.get("OUT.DAT"), "hello");
    EXPECT_EQ(close(h.value), err::invalidHandle);

    // Create empties an existing file.
    auto again = create("out.dat");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(close(again.value), 0);
    EXPECT_EQ(t.get("OUT.DAT"), "");
}

TEST(DosFiles, ErrorNumbers)
{
    TestFolder t;
    t.put("ro.txt", "x");
    t.put("rw.txt", "abc");
    t.put("dir/x");
    // An ASSERT, because several rows below expect a refusal that comes only from this attribute.
    ASSERT_EQ(setAttributes("ro.txt", attr::readOnly), 0);
    // The calls run while the array is being filled, from top to bottom, so each row meets the
    // files as the rows before left them. All are expected to fail, which is what keeps ro.txt and
    // rw.txt in place for the later rows and leaves no handle open.
    struct Case {
        const char* what;
        Error got;
        Error want;
    } cases[] = {
        {"open missing file", open("nosuch.txt", 0).error, err::fileNotFound},
        {"open in missing folder", open("nodir\\x.txt", 0).error, err::pathNotFound},
        {"open a folder", open("dir", 0).error, err::accessDenied},
        {"open read-only file for writing", open("ro.txt", access::write).error, err::accessDenied},
        {"bad access byte", open("rw.txt", 3).error, err::invalidAccess},
        {"create over read-only file", create("ro.txt").error, err::accessDenied},
        {"create in missing folder", create("nodir\\x.txt").error, err::pathNotFound},
        {"delete missing file", remove("nosuch.txt"), err::fileNotFound},
        {"delete read-only file", remove("ro.txt"), err::accessDenied},
        {"rename onto existing", rename("rw.txt", "ro.txt"), err::accessDenied},
        {"rename missing", rename("nosuch.txt", "new.txt"), err::fileNotFound},
        {"rename across drives", rename("rw.txt", "A:\\rw.txt"), err::notSameDevice},
        {"attributes of missing", getAttributes("nosuch").error, err::fileNotFound},
        {"read bad handle", read(200, {}).error, err::invalidHandle},
        {"write reserved handle", write(3, asBytes("x")).error, err::invalidHandle},
        {"seek bad handle", seek(77, 0, SeekFrom::start).error, err::invalidHandle},
        {"close bad handle", close(999), err::invalidHandle},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // An ordinary file shows the archive attribute next to whatever was set on it; a folder shows
    // the directory attribute alone.
    EXPECT_EQ(getAttributes("ro.txt").value, attr::archive | attr::readOnly);
    EXPECT_EQ(getAttributes("dir").value, attr::directory);
    // The access given at open binds the handle, even where the file itself would allow more:
    // writing through a reading handle and reading through a writing one are both refused.
    auto r = open("rw.txt", access::read);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(write(r.value, asBytes("x")).error, err::accessDenied);
    EXPECT_EQ(close(r.value), 0);
    auto w = open("rw.txt", access::write);
    ASSERT_TRUE(w.ok());
    std::uint8_t b[4];
    EXPECT_EQ(read(w.value, b).error, err::accessDenied);
    EXPECT_EQ(close(w.value), 0);

    // The source is found whatever its case, while the new name is made in upper case on the host,
    // hence MOVED.TXT from moved.txt.
    EXPECT_EQ(rename("RW.TXT", "dir\\moved.txt"), 0);
    EXPECT_EQ(t.get("dir/MOVED.TXT"), "abc");
    EXPECT_EQ(remove("dir\\MOVED.TXT"), 0);
    EXPECT_FALSE(t.exists("dir/MOVED.TXT"));
}

TEST(DosFiles, HandleTableHoldsMoreThanFortyFiles)
{
    TestFolder t;
    t.put("f.txt", "x");
    std::vector<Handle> open_;
    for (int i = 0; i < 60; ++i) {
        // Each opening denies nothing to the others, so all sixty can stand side by side on one
        // file and take handles 5 to 64.
        auto h = open("f.txt", access::read | access::denyNone);
        ASSERT_TRUE(h.ok()) << i;
        open_.push_back(h.value);
    }
    EXPECT_EQ(open_.front(), 5);
    for (Handle h : open_) EXPECT_EQ(close(h), 0);
    // Closed handles are handed out again, lowest first.
    auto h = open("f.txt", 0);
    EXPECT_EQ(h.value, 5);
    EXPECT_EQ(close(h.value), 0);
}

TEST(DosFiles, DenyWriteKeepsOtherWritersOut)
{
    TestFolder t;
    t.put("db.dat", "data");
    // The holder may read and write itself but denies writing to everyone else. The refusals below
    // follow from that, and a reader that denies nothing still gets in.
    auto holder = open("db.dat", access::readWrite | access::denyWrite);
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(open("db.dat", access::write).error, err::sharingViolation);
    EXPECT_EQ(create("db.dat").error, err::sharingViolation);
    EXPECT_EQ(t.get("db.dat"), "data");  // the refused create did not empty it
    auto reader = open("db.dat", access::read | access::denyNone);
    EXPECT_TRUE(reader.ok());
    // Another process is kept out the same way.
    pid_t child = fork();
    // The child hands the error number back as its exit status, which keeps only the low 8 bits; a
    // sharing violation is 32 and fits. _exit ends it at once, without running the parent's exit
    // handlers or the remaining tests in the copy.
    if (child == 0) _exit(open("db.dat", access::readWrite).error);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), err::sharingViolation);
    EXPECT_EQ(close(reader.value), 0);
    EXPECT_EQ(close(holder.value), 0);
    // The denial lasts only as long as the handle that made it, so once the holder is closed a
    // writer is let in.
    auto writer = open("db.dat", access::write);
    EXPECT_TRUE(writer.ok());
    // A deny-write open now fails while the writer is there.
    EXPECT_EQ(open("db.dat", access::read | access::denyWrite).error, err::sharingViolation);
    EXPECT_EQ(close(writer.value), 0);
}

TEST(DosFiles, WithoutSharingTheBitsAreIgnoredOrRefused)
{
    TestFolder t;
    t.put("db.dat", "data");
    // With sharing off, the deny bits are accepted but have no effect, so the second writer gets
    // in beside the first, and locking is refused as a function that does not exist.
    TestFolder::setting("KARSEL_NOSHARE", "1");
    EXPECT_FALSE(shareInstalled());
    auto a = open("db.dat", access::readWrite | access::denyWrite);
    auto b = open("db.dat", access::readWrite);
    EXPECT_TRUE(a.ok());
    EXPECT_TRUE(b.ok());
    EXPECT_EQ(lock(a.value, 0, 0xFFFFFFFF), err::invalidFunction);
    EXPECT_EQ(close(a.value), 0);
    EXPECT_EQ(close(b.value), 0);
    unsetenv("KARSEL_NOSHARE");

    // KARSEL_NOSHARE is already unset here, so it is the version alone that makes shareInstalled
    // false.
    TestFolder::setting("KARSEL_DOSVER", "2.11");
    EXPECT_EQ(version().major, 2);
    EXPECT_EQ(version().minor, 11);
    EXPECT_FALSE(shareInstalled());
    // 0x22 is read/write (0x02) with deny-write (0x20) added. Version 2.11 refuses the sharing
    // bits outright, where the later version without sharing ignored them; plain 0x02 is accepted.
    EXPECT_EQ(open("db.dat", 0x22).error, err::invalidAccess);
    auto c = open("db.dat", 0x02);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(commit(c.value), err::invalidFunction);
    EXPECT_EQ(close(c.value), 0);
    EXPECT_EQ(createUnique("").error, err::invalidFunction);
    // A single digit after the point counts as tens: "3.3" gives minor 30, as DOS reports 3.30,
    // while the two digits of "2.11" are taken as they are.
    TestFolder::setting("KARSEL_DOSVER", "3.3");
    EXPECT_EQ(version().minor, 30);
    unsetenv("KARSEL_DOSVER");
}

TEST(DosFiles, WholeFileLockIsSeenByOtherOpens)
{
    TestFolder t;
    t.put("f.dat", "0123456789");
    auto a = open("f.dat", access::readWrite | access::denyNone);
    auto b = open("f.dat", access::readWrite | access::denyNone);
    ASSERT_TRUE(a.ok() && b.ok());
    // Offset 0 with the greatest 32-bit length covers the whole file, far past its 10 bytes. Both
    // handles belong to this process, so a lock must be tied to the opening and not to the process
    // for b to be refused.
    EXPECT_EQ(lock(a.value, 0, 0xFFFFFFFF), 0);
    EXPECT_EQ(lock(b.value, 0, 0xFFFFFFFF), err::lockViolation);
    std::uint8_t buf[4];
    EXPECT_EQ(read(b.value, buf).error, err::lockViolation);
    // The owner of the lock reads on unhindered. The buffer holds 4 bytes and the file 10, so this
    // read and the one after the unlock are both full.
    EXPECT_EQ(read(a.value, buf).value, 4u);
    EXPECT_EQ(unlock(a.value, 0, 0xFFFFFFFF), 0);
    EXPECT_EQ(read(b.value, buf).value, 4u);
    EXPECT_EQ(close(a.value), 0);
    EXPECT_EQ(close(b.value), 0);
}

TEST(DosFiles, CreateUniqueMakesNewNames)
{
    TestFolder t;
    t.put("tmp/x");
    // The folder may be given with or without a closing backslash and in any case. The name that
    // comes back is complete, with drive and folder, so it can be handed to the other services.
    auto a = createUnique("C:\\TMP\\");
    auto b = createUnique("tmp");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.value.name, b.value.name);
    EXPECT_TRUE(a.value.name.starts_with("C:\\TMP\\"));
    EXPECT_TRUE(hostPath(a.value.name).ok());
    EXPECT_EQ(close(a.value.handle), 0);
    EXPECT_EQ(close(b.value.handle), 0);
    EXPECT_EQ(createUnique("nodir").error, err::pathNotFound);
}

TEST(DosFiles, DeviceInfoTellsFilesFromTheConsole)
{
    TestFolder t;
    auto h = create("f");
    ASSERT_TRUE(h.ok());
    // Bit 7 is set for a device and clear for a file. For a file the low six bits hold the drive
    // number counted from A = 0, so C is 2.
    EXPECT_EQ(deviceInfo(h.value).value & 0x80, 0);
    EXPECT_EQ(deviceInfo(h.value).value & 0x3F, 2);  // drive C
    EXPECT_EQ(setDeviceInfo(h.value, 0x20), err::invalidFunction);
    EXPECT_EQ(close(h.value), 0);
}

TEST(DosFind, WildcardsMatchNameAndExtension)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "a.txt", true},       {"*.*", "noext", true},     {"*", "noext", true},
        {"*", "a.txt", false},        {"*.TXT", "b.txt", true},   {"*.TXT", "b.tx", false},
        {"?.TXT", "a.txt", true},     {"?.TXT", "ab.txt", false}, {"AB?.TXT", "ab.txt", true},
        {"A*B.X", "azzz.x", true},    {"FONTS.FNX", "fonts.fnx", true}, {"*.TD?", "x.td", true},
        {"*.TD?", "x.tdf", true},     {"*.*", ".", true},         {"x.", "x", true},
        {"*.tdf", "a.b.tdf", true},   {"a?c", "ac", false},
    };
    // Name and extension are matched apart, split at the last dot, so "*" alone means no
    // extension. Whatever follows a '*' within its part is ignored, which lets A*B.X match azzz.x.
    // A '?' also fits the blank after a short name, so AB?.TXT matches ab.txt; in a?c it takes the
    // 'c' of "ac", and the pattern's own 'c' then meets a blank.
    for (const Case& c : cases) EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosFind, ListsSortedUpperCaseNames)
{
    TestFolder t;
    t.put("d/b.txt", "12");
    t.put("d/A.TXT");
    t.put("d/c.dat");
    t.put("d/Sub/x");
    auto names = [](std::string_view pattern, std::uint8_t attributes) {
        std::vector<std::string> out;
        FindState s;
        // findFirst sets up the search state and findNext carries on from it, so both must get the
        // same object. The loop ends on any error, not only at the end of the list.
        for (auto r = findFirst(pattern, attributes, s); r.ok(); r = findNext(s)) out.push_back(r.value.name);
        return out;
    };
    // The folder Sub is left out unless the directory attribute is asked for; then "." and ".."
    // come with it, ahead of the sorted names.
    EXPECT_EQ(names("d\\*.txt", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(names("C:/D/*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT", "C.DAT"}));
    EXPECT_EQ(names("d\\*.*", attr::directory), (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "C.DAT", "SUB"}));
    FindState s;
    // A pattern without wildcards is a search for one entry: it yields the file, whose size 2
    // comes from its text "12", and the next call reports the end.
    auto first = findFirst("d\\B.TXT", 0, s);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value.size, 2u);
    EXPECT_EQ(first.value.attributes, attr::archive);
    EXPECT_GT(first.value.date, 0);
    EXPECT_EQ(findNext(s).error, err::noMoreFiles);
    // A pattern that fits nothing gives noMoreFiles on the very first call; pathNotFound is kept
    // for a missing folder. The used state can be passed again, since findFirst starts a new
    // search.
    EXPECT_EQ(findFirst("d\\*.zzz", 0, s).error, err::noMoreFiles);
    EXPECT_EQ(findFirst("nodir\\*.*", 0, s).error, err::pathNotFound);
}

TEST(DosDirectories, MakeChangeRemove)
{
    TestFolder t;
    EXPECT_EQ(makeDirectory("C:\\NEW"), 0);
    EXPECT_TRUE(t.exists("NEW"));
    // The existing folder is NEW on the host; it is found whatever the case, so no second folder
    // is made beside it.
    EXPECT_EQ(makeDirectory("new"), err::accessDenied);
    EXPECT_EQ(makeDirectory("no\\such"), err::pathNotFound);
    EXPECT_EQ(changeDirectory("new"), 0);
    EXPECT_EQ(currentDirectory('C').value, "NEW");
    auto h = create("inside.txt");
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(close(h.value), 0);
    EXPECT_TRUE(t.exists("NEW/INSIDE.TXT"));
    // The folder is both current and not empty here, and the error for the current directory comes
    // first. Only after moving to the root does the next attempt show the refusal for its
    // contents.
    EXPECT_EQ(removeDirectory("\\NEW"), err::removeCurrentDir);
    EXPECT_EQ(changeDirectory("\\"), 0);
    EXPECT_EQ(removeDirectory("NEW"), err::accessDenied);  // not empty
    EXPECT_EQ(remove("new\\inside.txt"), 0);
    EXPECT_EQ(removeDirectory("NEW"), 0);
    EXPECT_EQ(changeDirectory("nosuch"), err::pathNotFound);
    EXPECT_EQ(selectDrive('Q'), err::invalidDrive);
    // A drive letter in lower case is accepted, and selecting A: works without a diskette, since
    // nothing on it is looked at yet.
    EXPECT_EQ(selectDrive('a'), 0);
    EXPECT_EQ(currentDrive(), 'A');
    EXPECT_EQ(selectDrive('C'), 0);
    EXPECT_TRUE(diskSpace('C').ok());
    EXPECT_GT(diskSpace('C').value.freeBytes(), 0u);
    EXPECT_EQ(diskSpace('Q').error, err::invalidDrive);
    EXPECT_TRUE(isRemovable('A').value);
    EXPECT_FALSE(isRemovable('C').value);
}

TEST(DosCritical, FloppyWithoutDisketteGoesThroughTheHandler)
{
    TestFolder t;
    // Unmapped A: exists but is not ready; the default handler fails the call.
    EXPECT_EQ(open("A:\\X", 0).error, err::notReady);
    FindState s;
    EXPECT_EQ(findFirst("A:\\*.*", 0, s).error, err::notReady);

    // The folder does not exist yet, which stands for a drive without a diskette: mapped, but not
    // ready.
    TestFolder::setting("KARSEL_DRIVE_A", t.path("floppy"));
    int calls = 0;
    // The handler captures locals of this test by reference, so the previous one is kept and put
    // back before they go out of scope. On retry the drive is checked again; the put has made the
    // folder by then, so one call is enough. Code 2 is the DOS critical-error code for a drive
    // that is not ready.
    auto previous = setCriticalHandler([&](const CriticalError& e) {
        ++calls;
        EXPECT_EQ(e.drive, 'A');
        EXPECT_EQ(e.code, 2);
        t.put("floppy/DISK.ID", "1");  // the user inserts the diskette
        return CriticalAnswer::retry;
    });
    auto h = open("a:\\disk.id", 0);
    EXPECT_TRUE(h.ok());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(close(h.value), 0);

    // Ignoring the error cannot make the folder appear, so the services still report the drive as
    // not ready. The handler returned here is the one set above and is dropped, as previous
    // already holds the original.
    setCriticalHandler([&](const CriticalError&) { return CriticalAnswer::ignore; });
    TestFolder::setting("KARSEL_DRIVE_B", t.path("nothing"));
    EXPECT_EQ(create("B:\\X").error, err::notReady);
    EXPECT_EQ(diskSpace('B').error, err::notReady);
    setCriticalHandler(previous);
    unsetenv("KARSEL_DRIVE_A");
    unsetenv("KARSEL_DRIVE_B");
}

TEST(DosFault, ParsesRules)
{
    // Four items make three rules, because free sets a value of the plan and not a rule. The first
    // reads: the second write to A.DAT, with value 3.
    auto p = fault::parse("write:2=3@A.DAT,seek:1+,close:4=31,free:1000");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->rules.size(), 3u);
    EXPECT_EQ(p->rules[0].op, fault::Op::write);
    EXPECT_EQ(p->rules[0].nth, 2);
    EXPECT_EQ(*p->rules[0].value, 3u);
    EXPECT_EQ(p->rules[0].name, "A.DAT");
    EXPECT_TRUE(p->rules[1].andLater);
    EXPECT_EQ(*p->rules[2].value, 31u);
    EXPECT_EQ(*p->freeBytes, 1000u);
    // Each text breaks one point of the syntax: no colon, a count of 0 where counting starts at 1,
    // an unknown operation, a count that is no number, an empty file name, and a missing amount.
    for (const char* bad : {"write", "write:0", "jump:1", "write:x", "write:1@", "free:"})
        EXPECT_FALSE(fault::parse(bad)) << bad;
    EXPECT_TRUE(fault::parse(""));
}

TEST(DosFault, ShortWritesFailingSeeksClosesAndRenames)
{
    TestFolder t;
    fault::set(*fault::parse("write:2=3@A.DAT,seek:1@A.DAT,close:1@B.DAT,rename:1,free:1024"));
    auto a = create("a.dat");
    auto b = create("b.dat");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(write(b.value, asBytes("bbbbbb")).value, 6u);  // other files do not count
    EXPECT_EQ(write(a.value, asBytes("first")).value, 5u);
    // A short write is a success with a smaller count. It is the second write to a.dat, since the
    // one to b.dat was not counted, and takes only "sec"; the third is whole again, which gives
    // "firstsecthird".
    auto shortWrite = write(a.value, asBytes("second"));
    EXPECT_TRUE(shortWrite.ok());
    EXPECT_EQ(shortWrite.value, 3u);
    EXPECT_EQ(write(a.value, asBytes("third")).value, 5u);
    EXPECT_EQ(seek(a.value, 0, SeekFrom::start).error, err::seekError);
    // The rule has no '+', so it fires at the first seek only and the same call now succeeds. The
    // two renames below show the same.
    EXPECT_EQ(seek(a.value, 0, SeekFrom::start).error, 0);
    EXPECT_EQ(close(b.value), err::generalFailure);
    EXPECT_EQ(close(b.value), err::invalidHandle);  // released all the same
    EXPECT_EQ(close(a.value), 0);
    EXPECT_EQ(t.get("A.DAT"), "firstsecthird");
    EXPECT_EQ(rename("a.dat", "c.dat"), err::accessDenied);
    EXPECT_EQ(rename("a.dat", "c.dat"), 0);
    EXPECT_EQ(diskSpace('C').value.freeBytes(), 1024u);
}

TEST(DosFault, WholeWritesTurnAShortWriteIntoAWriteFault)
{
    TestFolder t;
    t.put("full.dat", "kept");
    // The rule lets the second write take one byte. The empty writeFully must not count as a
    // write, or "ab" would be the second one and fail instead of "cd".
    fault::set(*fault::parse("write:2=1@FULL.DAT"));
    auto h = open("full.dat", access::readWrite);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(writeFully(h.value, {}), 0);  // no bytes: the file is not cut
    EXPECT_EQ(writeFully(h.value, asBytes("ab")), 0);
    EXPECT_EQ(writeFully(h.value, asBytes("cd")), err::writeFault);
    ASSERT_EQ(seek(h.value, 0, SeekFrom::start).error, 0);
    std::uint8_t back[8] = {};
    // The file has 4 bytes and the buffer 8; coming to the end early is no error for readFully,
    // and the count tells how much is valid.
    const auto got = readFully(h.value, back);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), got.value), "abct");  // the last byte of "kept" stays
    EXPECT_EQ(close(h.value), 0);
}

TEST(DosFault, ComesFromTheEnvironment)
{
    TestFolder t;
    setenv("KARSEL_FAULT", "write:1+=0", 1);
    // Drops the plan held so far, so that the next operation reads the variable just set. Its rule
    // fires from the first write on and lets each take 0 bytes, still without an error.
    fault::reload();
    auto a = create("a.dat");
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(write(a.value, asBytes("x")).value, 0u);
    EXPECT_EQ(write(a.value, asBytes("y")).value, 0u);
    EXPECT_EQ(close(a.value), 0);
    unsetenv("KARSEL_FAULT");
}

TEST(Bios, EquipmentWordAndSingleFloppyByte)
{
    struct Case {
        const char* floppies;
        std::uint16_t word;
        int count;
    } cases[] = {{nullptr, 0x0061, 2}, {"1", 0x0021, 1}, {"2", 0x0061, 2}, {"0", 0x0020, 0}, {"4", 0x00E1, 4}};
    // In the equipment word bit 0 says that there are floppy drives and bits 6 and 7 hold their
    // number less one. Four drives give 3 << 6 = 0xC0, with 0x20 and 0x01 added 0xE1; none clears
    // bit 0 and leaves 0x20. Without the variable two are assumed.
    for (const Case& c : cases) {
        // No reload follows, so each call has to look at the environment anew. A null pointer must
        // not go to setenv, so the default row unsets the variable instead.
        if (c.floppies) setenv("KARSEL_FLOPPIES", c.floppies, 1);
        else unsetenv("KARSEL_FLOPPIES");
        EXPECT_EQ(bios::equipmentWord(), c.word) << (c.floppies ? c.floppies : "default");
        EXPECT_EQ(bios::floppyCount(), c.count);
    }
    unsetenv("KARSEL_FLOPPIES");
    EXPECT_EQ(bios::singleFloppyDrive(), 0);
    setenv("KARSEL_FLOPPY_DRIVE", "B", 1);
    EXPECT_EQ(bios::singleFloppyDrive(), 1);
    unsetenv("KARSEL_FLOPPY_DRIVE");
}

TEST(DosClock, DateAndTimeAreSane)
{
    Date d = today();
    Time n = now();
    // Date and time come from two separate calls, between which midnight may pass, so each is
    // checked only against its own ranges.
    EXPECT_GE(d.year, 2020);
    EXPECT_TRUE(d.month >= 1 && d.month <= 12);
    EXPECT_LT(d.weekday, 7);
    EXPECT_LT(n.hour, 24);
    EXPECT_LT(n.hundredths, 100);
}

} // namespace
} // namespace karsel::dos
