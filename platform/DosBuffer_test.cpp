// The write buffer of file handles and the folder caches of the name mapping: every transfer,
// every other handle, every name service and other programs see the file as if each write had
// gone to the host at once; a name follows the folders and their entries as they are changed.
#include "base/Bytes.h"
#include "platform/Dos.h"
#include "platform/Fault.h"
#include "platform/HostFiles.h"
#include "platform/Staged.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace karsel::dos {
namespace {

using testing::TestFolder;

std::string readAt(Handle h, std::uint32_t at, std::size_t n)
{
    if (!seek(h, static_cast<std::int32_t>(at), SeekFrom::start).ok()) return "(seek failed)";
    std::string out(n, '\0');
    auto r = readFully(h, std::span(reinterpret_cast<std::uint8_t*>(out.data()), n));
    out.resize(r.value);
    return r.ok() ? out : "(read failed)";
}

// The status of a child process that runs body and exits with what it returns.
template <class Body> int inChild(Body body)
{
    pid_t child = fork();
    if (child == 0) std::exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(DosBuffer, ReadsSeeksAndCutsSeeEveryWrite)
{
    TestFolder t;
    auto h = create("C:\\OUT.DAT");
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(write(h.value, asBytes("hello")).value, 5u);
    EXPECT_EQ(write(h.value, asBytes(" world")).value, 6u);
    EXPECT_EQ(seek(h.value, 0, SeekFrom::current).value, 11u);
    EXPECT_EQ(seek(h.value, 0, SeekFrom::end).value, 11u);
    EXPECT_EQ(readAt(h.value, 0, 20), "hello world");
    // Writes over, inside and beyond what is pending, then read back without a seek between.
    ASSERT_EQ(seek(h.value, 2, SeekFrom::start).value, 2u);
    EXPECT_EQ(write(h.value, asBytes("XY")).value, 2u);
    ASSERT_EQ(seek(h.value, 9, SeekFrom::start).value, 9u);
    EXPECT_EQ(write(h.value, asBytes("LDS!")).value, 4u);
    ASSERT_EQ(seek(h.value, 1, SeekFrom::start).value, 1u);
    EXPECT_EQ(write(h.value, asBytes("E")).value, 1u);
    ASSERT_EQ(seek(h.value, 16, SeekFrom::start).value, 16u);
    EXPECT_EQ(write(h.value, asBytes("Z")).value, 1u);
    std::uint8_t b[2];
    EXPECT_EQ(read(h.value, b).value, 0u);  // at the end
    EXPECT_EQ(seek(h.value, 0, SeekFrom::end).value, 17u);
    EXPECT_EQ(readAt(h.value, 0, 20), std::string("hEXYo worLDS!\0\0\0Z", 17));
    // A cut at the position, then the position still counts from the start.
    ASSERT_EQ(seek(h.value, 5, SeekFrom::start).value, 5u);
    EXPECT_EQ(write(h.value, asBytes("!")).value, 1u);
    EXPECT_EQ(truncate(h.value), 0);
    EXPECT_EQ(seek(h.value, -1, SeekFrom::current).value, 5u);
    EXPECT_EQ(seek(h.value, -7, SeekFrom::current).error, err::seekError);
    EXPECT_EQ(close(h.value), 0);
    EXPECT_EQ(t.get("OUT.DAT"), "hEXYo!");
}

TEST(DosBuffer, OtherHandlesAndNameServicesSeeTheWrites)
{
    TestFolder t;
    auto a = create("C:\\F.DAT");
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(write(a.value, asBytes("abc")).value, 3u);
    auto b = open("F.DAT", access::readWrite | access::denyNone);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(readAt(b.value, 0, 10), "abc");
    EXPECT_EQ(write(b.value, asBytes("de")).value, 2u);
    EXPECT_EQ(readAt(a.value, 3, 10), "de");
    // Two handles write the same bytes: the later write stays, whichever handle closes first.
    auto c = open("F.DAT", access::readWrite | access::denyNone);
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(seek(b.value, 1, SeekFrom::start).value, 1u);
    EXPECT_EQ(write(b.value, asBytes("x")).value, 1u);
    ASSERT_EQ(seek(c.value, 1, SeekFrom::start).value, 1u);
    EXPECT_EQ(write(c.value, asBytes("b")).value, 1u);
    EXPECT_EQ(close(c.value), 0);
    ASSERT_EQ(seek(b.value, 5, SeekFrom::start).value, 5u);
    EXPECT_EQ(seek(a.value, 0, SeekFrom::end).value, 5u);
    // A duplicate shares the position, as one DOS file entry does.
    auto d = duplicate(a.value);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(write(d.value, asBytes("f")).value, 1u);
    EXPECT_EQ(seek(a.value, 0, SeekFrom::current).value, 6u);
    EXPECT_EQ(write(a.value, asBytes("g")).value, 1u);
    FindState find;
    auto found = findFirst("*.DAT", 0, find);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value.size, 7u);
    auto hostBytes = host::readFile(t.path("F.DAT"));
    ASSERT_TRUE(hostBytes.has_value());
    EXPECT_EQ(std::string(hostBytes->begin(), hostBytes->end()), "abcdefg");
    EXPECT_EQ(write(d.value, asBytes("h")).value, 1u);
    EXPECT_EQ(rename("F.DAT", "G.DAT"), 0);
    EXPECT_EQ(t.get("G.DAT"), "abcdefgh");
    for (Handle h : {a.value, b.value, d.value}) EXPECT_EQ(close(h), 0);
}

TEST(DosBuffer, LocksSeeThePendingWritesAndAreSeenByThem)
{
    TestFolder t;
    t.put("db.dat", "0123456789");
    auto a = open("db.dat", access::readWrite | access::denyNone);
    auto b = open("db.dat", access::readWrite | access::denyNone);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(write(a.value, asBytes("ab")).value, 2u);
    // The bytes written before the lock are in the file the lock holder reads.
    EXPECT_EQ(lock(b.value, 0, 0xFFFFFFFF), 0);
    EXPECT_EQ(readAt(b.value, 0, 4), "ab23");
    EXPECT_EQ(write(a.value, asBytes("cd")).error, err::lockViolation);
    std::uint8_t buf[2];
    EXPECT_EQ(read(a.value, buf).error, err::lockViolation);
    EXPECT_EQ(unlock(b.value, 0, 0xFFFFFFFF), 0);
    EXPECT_EQ(write(a.value, asBytes("cd")).value, 2u);
    EXPECT_EQ(close(a.value), 0);
    EXPECT_EQ(close(b.value), 0);
    EXPECT_EQ(t.get("db.dat"), "abcd456789");

    // A lock that another program holds keeps this one's first transfer out.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
        auto h = open("db.dat", access::readWrite | access::denyNone);
        char c = h.ok() && lock(h.value, 0, 0xFFFFFFFF) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    auto h = open("db.dat", access::readWrite | access::denyNone);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(write(h.value, asBytes("x")).error, err::lockViolation);
    (void)!::write(done[1], &c, 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(write(h.value, asBytes("x")).value, 1u);  // the lock went with its program
    EXPECT_EQ(close(h.value), 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// An opening that denies others writing reads ahead: pieces across the fetched blocks, its own
// writes and a duplicate's, and the fault hook's short reads come out as without it.
TEST(DosBuffer, ReadsAheadGiveTheBytesOfTheFile)
{
    TestFolder t;
    std::string bytes(150000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    t.put("big.dat", bytes);
    for (std::uint8_t sharing : {access::denyWrite, access::denyAll, access::denyNone}) {
        auto h = open("big.dat", access::readWrite | sharing);
        ASSERT_TRUE(h.ok());
        std::string got;
        std::uint8_t piece[1000];
        for (;;) {
            auto r = read(h.value, piece);
            ASSERT_TRUE(r.ok());
            if (r.value == 0) break;
            got.append(reinterpret_cast<const char*>(piece), r.value);
        }
        EXPECT_TRUE(got == bytes) << int{sharing};
        // At the end nothing more comes, until a write of its own makes the file longer.
        EXPECT_EQ(read(h.value, piece).value, 0u);
        EXPECT_EQ(write(h.value, asBytes("END")).value, 3u);
        EXPECT_EQ(readAt(h.value, 149998, 10), bytes.substr(149998) + "END");
        EXPECT_EQ(readAt(h.value, 65530, 12), bytes.substr(65530, 12));
        ASSERT_EQ(seek(h.value, 65534, SeekFrom::start).value, 65534u);
        EXPECT_EQ(write(h.value, asBytes("XY")).value, 2u);
        EXPECT_EQ(readAt(h.value, 65530, 8), bytes.substr(65530, 4) + "XY" + bytes.substr(65536, 2));
        auto d = duplicate(h.value);
        ASSERT_TRUE(d.ok());
        ASSERT_EQ(seek(d.value, 65537, SeekFrom::start).value, 65537u);
        EXPECT_EQ(write(d.value, asBytes("Z")).value, 1u);
        EXPECT_EQ(readAt(h.value, 65534, 4), "XY" + bytes.substr(65536, 1) + "Z");
        fault::set(*fault::parse("read:1=3"));
        EXPECT_EQ(readAt(h.value, 10, 8), bytes.substr(10, 3) + bytes.substr(13, 5));
        fault::clear();
        EXPECT_EQ(close(d.value), 0);
        EXPECT_EQ(close(h.value), 0);
        t.put("big.dat", bytes);
    }
}

TEST(DosBuffer, TheFaultHookCountsEachWriteTheProgramMakes)
{
    TestFolder t;
    fault::set(*fault::parse("write:3=2@A.DAT,close:1@A.DAT"));
    auto a = create("a.dat");
    ASSERT_TRUE(a.ok());
    for (const char* piece : {"one", "two"}) EXPECT_EQ(write(a.value, asBytes(piece)).value, 3u);
    EXPECT_EQ(write(a.value, asBytes("three")).value, 2u);
    EXPECT_EQ(write(a.value, asBytes("four")).value, 4u);
    // A close that the hook fails still hands the bytes over and releases the handle.
    EXPECT_EQ(close(a.value), err::generalFailure);
    EXPECT_EQ(t.get("A.DAT"), "onetwothfour");
}

TEST(DosBuffer, TheEndOfTheProgramHandsThePendingWritesOver)
{
    TestFolder t;
    EXPECT_EQ(inChild([] {
                  auto h = create("LEFT.DAT");
                  return h.ok() && write(h.value, asBytes("left open")).value == 9 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(t.get("LEFT.DAT"), "left open");
}

// A disk that fills up while the pending bytes go out: the close says so, and a staged output
// is not put in its target's place.
TEST(DosBuffer, BytesThatCannotReachTheDiskFailTheCloseAndTheCommit)
{
    TestFolder t;
    t.put("KEPT.DAT", "old");
    EXPECT_EQ(inChild([] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit small{8, 8};
                  if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
                  auto h = create("PLAIN.DAT");
                  if (!h.ok() || write(h.value, asBytes("more than eight")).value != 15) return 3;
                  if (close(h.value) == 0) return 4;
                  auto out = stageOutput("KEPT.DAT");
                  if (!out.ok() || write(out.value.handle(), asBytes("new and too long")).value != 16) return 5;
                  return out.value.commit() == 0 ? 6 : 0;
              }),
              0);
    EXPECT_EQ(t.get("KEPT.DAT"), "old");
}

TEST(DosNames, ResolvedFoldersFollowRenamesAndRemovals)
{
    TestFolder t;
    t.put("Sub/Deep/a.txt", "a");
    auto h = open("SUB\\DEEP\\A.TXT", access::read);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(close(h.value), 0);
    // Through the layer: a renamed folder is no longer found under its old name.
    EXPECT_EQ(rename("SUB", "OTHER"), 0);
    EXPECT_EQ(open("SUB\\DEEP\\A.TXT", access::read).error, err::pathNotFound);
    h = open("OTHER\\DEEP\\A.TXT", access::read);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(close(h.value), 0);
    // Behind the layer's back: a removed folder is a missing path, a new one is found.
    std::filesystem::remove_all(t.path("OTHER"));
    EXPECT_EQ(open("OTHER\\DEEP\\A.TXT", access::read).error, err::pathNotFound);
    t.put("other/deep/b.txt", "b");
    h = open("OTHER\\DEEP\\B.TXT", access::read);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(close(h.value), 0);
    // A folder removed and made again through the layer, and a file made in it.
    std::filesystem::remove_all(t.path("other/deep"));
    EXPECT_EQ(makeDirectory("OTHER\\DEEP"), 0);
    EXPECT_EQ(removeDirectory("OTHER\\DEEP"), 0);
    EXPECT_EQ(create("OTHER\\DEEP\\C.TXT").error, err::pathNotFound);
    EXPECT_EQ(makeDirectory("OTHER\\DEEP"), 0);
    auto c = create("OTHER\\DEEP\\C.TXT");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(close(c.value), 0);
    EXPECT_TRUE(t.exists("other/DEEP/C.TXT"));
}

// Sets a folder's change time: an hour back (a folder nobody touched lately) or ahead (one that
// changes in the same clock tick as its names are read).
void setChangeTime(const std::string& folder, std::chrono::seconds fromNow)
{
    std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() + fromNow);
}

// Lets the clock tick on, so that a change made now shows a change time unlike one a moment ago.
void nextClockTick()
{
    struct timespec tick {};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    tick.tv_nsec = tick.tv_nsec * 2 + 1000000;
    nanosleep(&tick, nullptr);
}

TEST(DosNames, KeptFolderNamesSeeOtherProgramsChanges)
{
    TestFolder t;
    t.put("Dir/Mixed.Txt", "m");
    setChangeTime(t.path("Dir"), std::chrono::hours(-1));
    // The first miss scans the folder; the second keeps its names, and the later look-ups use
    // them while it is unchanged.
    EXPECT_EQ(hostPath("DIR\\OTHER.TXT").value, t.path("Dir/OTHER.TXT"));
    EXPECT_EQ(hostPath("dir\\MIXED.TXT").value, t.path("Dir/Mixed.Txt"));
    EXPECT_EQ(inChild([&t] { return std::ofstream(t.path("Dir/Other.txt")) ? 0 : 1; }), 0);
    EXPECT_EQ(hostPath("DIR\\OTHER.TXT").value, t.path("Dir/Other.txt"));
    EXPECT_EQ(getAttributes("DIR\\OTHER.TXT").error, err::none);
    EXPECT_EQ(inChild([&t] { return std::filesystem::remove(t.path("Dir/Mixed.Txt")) ? 0 : 1; }), 0);
    EXPECT_EQ(getAttributes("DIR\\MIXED.TXT").error, err::fileNotFound);

    // Names read in the tick of the folder's last change are not kept: a change later in that
    // tick (here: the same change time again) is still seen.
    t.put("Busy/a");
    setChangeTime(t.path("Busy"), std::chrono::hours(1));
    const auto busyTime = std::filesystem::last_write_time(t.path("Busy"));
    EXPECT_EQ(getAttributes("BUSY\\LATE.TXT").error, err::fileNotFound);
    t.put("Busy/Late.txt");
    std::filesystem::last_write_time(t.path("Busy"), busyTime);
    EXPECT_EQ(hostPath("busy\\late.TXT").value, t.path("Busy/Late.txt"));
}

TEST(DosNames, KeptFolderNamesFollowTheLayersOwnChanges)
{
    TestFolder t;
    t.put("Dir/Old.txt", "o");
    setChangeTime(t.path("Dir"), std::chrono::hours(-1));
    EXPECT_EQ(getAttributes("DIR\\NEW.TXT").error, err::fileNotFound);
    auto h = create("dir\\new.txt");
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(close(h.value), 0);
    EXPECT_EQ(hostPath("DIR\\New.Txt").value, t.path("Dir/NEW.TXT"));
    EXPECT_EQ(rename("DIR\\NEW.TXT", "dir\\moved.dat"), 0);
    EXPECT_EQ(getAttributes("DIR\\NEW.TXT").error, err::fileNotFound);
    EXPECT_EQ(hostPath("DIR\\Moved.Dat").value, t.path("Dir/MOVED.DAT"));
    EXPECT_EQ(remove("DIR\\moved.dat"), 0);
    EXPECT_EQ(getAttributes("DIR\\MOVED.DAT").error, err::fileNotFound);
    EXPECT_EQ(remove("dir\\old.TXT"), 0);
    EXPECT_EQ(getAttributes("DIR\\OLD.TXT").error, err::fileNotFound);
    // A staged output, committed and abandoned; a folder made and removed.
    EXPECT_EQ(writeStaged("dir\\staged.out", asBytes("s")), 0);
    EXPECT_EQ(hostPath("DIR\\Staged.Out").value, t.path("Dir/STAGED.OUT"));
    {
        auto dropped = stageOutput("dir\\dropped.out");
        ASSERT_TRUE(dropped.ok());
    }
    EXPECT_EQ(getAttributes("DIR\\DROPPED.OUT").error, err::fileNotFound);
    EXPECT_EQ(makeDirectory("dir\\sub"), 0);
    EXPECT_EQ(getAttributes("DIR\\Sub").value, attr::directory);
    EXPECT_EQ(removeDirectory("DIR\\SUB"), 0);
    EXPECT_EQ(getAttributes("DIR\\SUB").error, err::fileNotFound);
    EXPECT_EQ(std::filesystem::directory_iterator(t.path("Dir"))->path().filename(), "STAGED.OUT");
    // After the layer's own changes, another program's change is still seen.
    nextClockTick();
    EXPECT_EQ(inChild([&t] { return std::ofstream(t.path("Dir/Outside.txt")) ? 0 : 1; }), 0);
    EXPECT_EQ(hostPath("DIR\\OUTSIDE.TXT").value, t.path("Dir/Outside.txt"));
}

// A diskette swap: the folder under the drive's name is another one (a link repointed, or a
// folder replaced), with the same change time as the one whose names were read.
TEST(DosNames, KeptFolderNamesFollowAnotherFolderUnderTheSameName)
{
    TestFolder t;
    t.put("disk1/One.txt");
    t.put("disk2/Two.txt");
    setChangeTime(t.path("disk1"), std::chrono::hours(-1));
    std::filesystem::last_write_time(t.path("disk2"), std::filesystem::last_write_time(t.path("disk1")));
    std::filesystem::create_directory_symlink(t.path("disk1"), t.path("floppy"));
    TestFolder::setting("KARSEL_DRIVE_A", t.path("floppy"));
    EXPECT_EQ(hostPath("A:\\ONE.TXT").value, t.path("floppy/One.txt"));
    EXPECT_EQ(getAttributes("A:\\TWO.TXT").error, err::fileNotFound);
    std::filesystem::remove(t.path("floppy"));
    std::filesystem::create_directory_symlink(t.path("disk2"), t.path("floppy"));
    EXPECT_EQ(hostPath("A:\\TWO.TXT").value, t.path("floppy/Two.txt"));
    EXPECT_EQ(getAttributes("A:\\ONE.TXT").error, err::fileNotFound);
    // The folder itself replaced: renamed away, and a new one made with the same change time.
    std::filesystem::remove(t.path("floppy"));
    std::filesystem::rename(t.path("disk1"), t.path("gone"));
    std::filesystem::rename(t.path("disk2"), t.path("floppy"));
    EXPECT_EQ(getAttributes("A:\\ONE.TXT").error, err::fileNotFound);
    const auto sameTime = std::filesystem::last_write_time(t.path("floppy"));
    std::filesystem::rename(t.path("floppy"), t.path("gone2"));
    t.put("floppy/Three.txt");
    std::filesystem::last_write_time(t.path("floppy"), sameTime);
    EXPECT_EQ(hostPath("A:\\THREE.TXT").value, t.path("floppy/Three.txt"));
    EXPECT_EQ(getAttributes("A:\\TWO.TXT").error, err::fileNotFound);
    unsetenv("KARSEL_DRIVE_A");
}

} // namespace
} // namespace karsel::dos
