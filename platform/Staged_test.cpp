// Staged outputs on real folders: commit and abandon, links planted at the target and at the
// staged names, targets that cannot be replaced, faults counted under the target's name, and
// several outputs committed as one.
#include "platform/Staged.h"

#include "platform/Dos.h"
#include "platform/Fault.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace karsel::dos {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// Stages outputs in temporary folders that answer to drive C:, ends them by commit, abandon,
// destruction or process exit, and compares what is left on the host with what was there before.
// The checks look at file contents and often at the whole folder listing too, so a staged file
// left behind fails a test as wrong bytes would. Fault rules are set just before the steps they
// should break and cleared before the folder is listed or the next case begins.
std::span<const std::uint8_t> bytesOf(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The names in a folder of the test folder, sorted.
std::vector<std::string> namesIn(const TestFolder& t, const std::string& rel = "")
{
    // Read straight from the host, so staged files show up here although the DOS find calls hide
    // them. The order of a directory iterator is unspecified, hence the sort; it is by byte, which
    // puts "NEW.MU" before "seed.mu".
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(t.path(rel))) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void faults(std::string_view rules) { fault::set(fault::parse(rules).value()); }

TEST(StagedOutput, CommitReplacesTheTargetAndAbandonLeavesIt)
{
    TestFolder t;
    t.put("OLD.DAT", "old content");
    {
        auto out = stageOutput("C:\\OLD.DAT");
        ASSERT_TRUE(out.ok());
        EXPECT_TRUE(isStagedName(fs::path(out.value.stagedPath()).filename().string()));
        EXPECT_EQ(t.get("OLD.DAT"), "old content");  // nothing happens to the target while writing
        // The wrong letter is deliberate: the x sits at offset 4, where the seek and the one-byte
        // write below turn "new xontent" into "new content".
        ASSERT_EQ(writeFully(out.value.handle(), bytesOf("new xontent")), err::none);
        // Like any handle: seek back, overwrite, read.
        ASSERT_TRUE(seek(out.value.handle(), 4, SeekFrom::start).ok());
        ASSERT_EQ(writeFully(out.value.handle(), bytesOf("c")), err::none);
        ASSERT_TRUE(seek(out.value.handle(), 0, SeekFrom::start).ok());
        std::uint8_t buf[3];
        ASSERT_EQ(readFully(out.value.handle(), buf).value, 3u);
        // The output holds a descriptor of its own beside the DOS handle, so it stays active after
        // this close, and commit skips a handle that is no longer open.
        EXPECT_EQ(close(out.value.handle()), err::none);  // the writer may close it first
        ASSERT_EQ(out.value.commit(), err::none);
        EXPECT_FALSE(out.value.active());
        // The first commit set the descriptor to -1 and cleared the staged name, so the second
        // finds nothing active and its clean-up has nothing to remove.
        EXPECT_EQ(out.value.commit(), err::invalidHandle);
    }
    EXPECT_EQ(t.get("OLD.DAT"), "new content");
    EXPECT_EQ(namesIn(t), std::vector<std::string>{"OLD.DAT"});

    for (bool byDestructor : {false, true}) {
        auto out = stageOutput("C:\\OLD.DAT");
        ASSERT_TRUE(out.ok());
        ASSERT_EQ(writeFully(out.value.handle(), bytesOf("lost")), err::none);
        // Saved now because the move assignment below overwrites the stored handle with that of an
        // empty output.
        const Handle h = out.value.handle();
        if (byDestructor) {
            // Move assignment abandons what the object held before it takes over the new state,
            // the same call the destructor makes.
            out.value = StagedOutput{};
        } else {
            out.value.abandon();
        }
        EXPECT_EQ(close(h), err::invalidHandle);  // abandon closed the writer's handle
        EXPECT_EQ(t.get("OLD.DAT"), "new content");
        EXPECT_EQ(namesIn(t), std::vector<std::string>{"OLD.DAT"});
    }
}

TEST(StagedOutput, NewTargetsAreUpperCaseAndKeepNoModeButTheirOwn)
{
    TestFolder t;
    t.put("seed.mu", "seed");
    ::chmod(t.path("seed.mu").c_str(), 0640);
    // "new.mu" matches nothing and is created as NEW.MU, while "seed.MU" finds the existing
    // seed.mu and keeps the spelling it has on the host.
    for (const char* name : {"new.mu", "seed.MU"}) {
        auto out = stageOutput(name);
        ASSERT_TRUE(out.ok()) << name;
        ASSERT_EQ(writeFully(out.value.handle(), bytesOf("x")), err::none);
        ASSERT_EQ(out.value.commit(), err::none);
    }
    EXPECT_EQ(namesIn(t), (std::vector<std::string>{"NEW.MU", "seed.mu"}));
    struct stat st;
    ASSERT_EQ(::stat(t.path("seed.mu").c_str(), &st), 0);
    // A file created with 0666 under the common umask 022 would show 0640 only if the old mode was
    // copied; without the copy it would be 0644.
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replacement keeps the old file's mode
}

TEST(StagedOutput, LinksAreReplacedNeverWrittenThrough)
{
    TestFolder t;
    t.put("outside/victim", "VICTIM");
    t.put("in/x");
    // The look at the target uses lstat, so this entry counts as a link, neither a folder nor a
    // read-only file, and the rename replaces the link itself.
    fs::create_symlink(t.path("outside/victim"), t.path("in/OUT.DAT"));
    auto out = stageOutput("C:\\IN\\OUT.DAT");
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(writeFully(out.value.handle(), bytesOf("mine")), err::none);
    ASSERT_EQ(out.value.commit(), err::none);
    EXPECT_FALSE(fs::is_symlink(t.path("in/OUT.DAT")));
    EXPECT_EQ(t.get("in/OUT.DAT"), "mine");
    EXPECT_EQ(t.get("outside/victim"), "VICTIM");

    // Links planted at the staged names this process would use next are passed over.
    auto probe = stageOutput("C:\\IN\\NEXT.DAT");
    ASSERT_TRUE(probe.ok());
    const std::string probed = probe.value.stagedPath();
    // The staged name is free again, but the serial counter is never set back, so the next attempt
    // starts one above the serial read from this name.
    probe.value.abandon();
    const std::string stem = probed.substr(0, probed.rfind('-') + 1);
    const unsigned serial = static_cast<unsigned>(std::stoul(probed.substr(probed.rfind('-') + 1)));
    std::vector<std::string> planted;
    // The exclusive create answers EEXIST for a link too, and each such answer moves on to the
    // next serial. If the probe had 7, links stand at 8 to 11 and the next output gets 12.
    for (unsigned s = serial + 1; s <= serial + 4; ++s) {
        planted.push_back(stem + std::to_string(s));
        fs::create_symlink(t.path("outside/victim"), planted.back());
    }
    auto next = stageOutput("C:\\IN\\NEXT.DAT");
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(std::find(planted.begin(), planted.end(), next.value.stagedPath()), planted.end());
    ASSERT_EQ(writeFully(next.value.handle(), bytesOf("next")), err::none);
    ASSERT_EQ(next.value.commit(), err::none);
    EXPECT_EQ(t.get("in/NEXT.DAT"), "next");
    EXPECT_EQ(t.get("outside/victim"), "VICTIM");
    // Names already taken are skipped, not cleared away, so the planted links must still be there.
    for (const std::string& p : planted) EXPECT_TRUE(fs::is_symlink(p));
}

TEST(StagedOutput, AWorkFileIsReplacedLikeAnOutputButNotSynced)
{
    // Only the fsync is left out (so there is no flush to fail): a link at its name is
    // replaced, a failed rename leaves the old file, and no staged file stays behind.
    TestFolder t;
    t.put("outside/victim", "VICTIM");
    t.put("in/x");
    fs::create_symlink(t.path("outside/victim"), t.path("in/JOB.TMP"));
    ASSERT_EQ(writeStaged("C:\\IN\\JOB.TMP", bytesOf("job 1"), StagedOutput::Sync::none), err::none);
    EXPECT_FALSE(fs::is_symlink(t.path("in/JOB.TMP")));
    EXPECT_EQ(t.get("in/JOB.TMP"), "job 1");
    EXPECT_EQ(t.get("outside/victim"), "VICTIM");
    // The rename is the step to break here: with Sync::none the flush returns before it asks for a
    // commit rule, so a rule on commit would never fire.
    faults("rename:1@JOB.TMP");
    EXPECT_EQ(writeStaged("C:\\IN\\JOB.TMP", bytesOf("job 2"), StagedOutput::Sync::none), err::accessDenied);
    fault::clear();
    EXPECT_EQ(t.get("in/JOB.TMP"), "job 1");
    EXPECT_EQ(namesIn(t, "in"), (std::vector<std::string>{"JOB.TMP", "x"}));
}

TEST(StagedOutput, TargetsThatCannotBeReplaced)
{
    TestFolder t;
    t.put("RO.DAT", "read-only");
    ::chmod(t.path("RO.DAT").c_str(), 0444);
    fs::create_directory(t.path("DIR"));
    // Each row must fail in stageOutput itself, before a staged file exists, which the folder
    // listing after the loop confirms. The read-only check looks at the mode bits and does not try
    // to write, so it holds for root as well.
    const struct {
        const char* name;
        Error error;
    } cases[] = {
        {"C:\\RO.DAT", err::accessDenied},
        {"C:\\DIR", err::accessDenied},
        {"C:\\MISSING\\NEW.DAT", err::pathNotFound},
        {"C:\\", err::accessDenied},
        {"Q:\\NEW.DAT", err::invalidDrive},
    };
    for (const auto& c : cases) {
        auto out = stageOutput(c.name);
        EXPECT_EQ(out.error, c.error) << c.name;
    }
    EXPECT_EQ(t.get("RO.DAT"), "read-only");
    EXPECT_EQ(namesIn(t), (std::vector<std::string>{"DIR", "RO.DAT"}));

    // Made read-only while it was written: the commit refuses it too.
    t.put("LATE.DAT", "late");
    auto out = stageOutput("LATE.DAT");
    ASSERT_TRUE(out.ok());
    ::chmod(t.path("LATE.DAT").c_str(), 0444);
    // Staging saw a writable file; the mode is looked at again right before the rename, and that
    // second look gives the refusal. The failed commit then removes the staged file.
    EXPECT_EQ(out.value.commit(), err::accessDenied);
    EXPECT_EQ(t.get("LATE.DAT"), "late");
    EXPECT_EQ(namesIn(t), (std::vector<std::string>{"DIR", "LATE.DAT", "RO.DAT"}));
}

TEST(StagedOutput, FaultsCountUnderTheTargetsName)
{
    TestFolder t;
    // A 0 in the error columns means no error. The OTHER.MU row is the control: its rule matches
    // nothing, so it is the one row that ends with the new content.
    struct Case {
        const char* rules;
        Error stageError;   // of stageOutput
        bool writeShort;    // the write comes up short
        Error closeError;   // of the writer's close
        Error commitError;  // of commit
    } cases[] = {
        {"create:1@NEW.MU", err::accessDenied, false, 0, 0},
        {"create:1@OTHER.MU", 0, false, 0, 0},
        {"write:1@new.mu", 0, true, 0, 0},
        {"close:1@NEW.MU", 0, false, err::generalFailure, 0},
        {"commit:1@NEW.MU", 0, false, 0, err::generalFailure},
        {"rename:1=3@NEW.MU", 0, false, 0, err::pathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        // Written anew for each row, so that a row does not depend on what the one before it left
        // in the target.
        t.put("NEW.MU", "old");
        faults(c.rules);
        auto out = stageOutput("NEW.MU");
        EXPECT_EQ(out.error, c.stageError);
        if (out.ok()) {
            const auto w = write(out.value.handle(), bytesOf("new!"));
            EXPECT_EQ(w.value, c.writeShort ? 2u : 4u);
            EXPECT_EQ(close(out.value.handle()), c.closeError);
            // StagedOutput keeps no record of a short write or of an error returned by the
            // writer's own close, so it is up to the writer to abandon; a commit would put the
            // damaged file in place.
            const bool fine = !c.writeShort && !c.closeError;
            if (fine) {
                EXPECT_EQ(out.value.commit(), c.commitError);
            } else {
                out.value.abandon();
            }
            EXPECT_EQ(t.get("NEW.MU"), fine && !c.commitError ? "new!" : "old");
        }
        fault::clear();
        EXPECT_EQ(namesIn(t), std::vector<std::string>{"NEW.MU"});
    }
}

TEST(StagedOutput, FindNeverListsAStagedFile)
{
    TestFolder t;
    t.put("A.MU");
    auto out = stageOutput("A.MU");
    ASSERT_TRUE(out.ok());
    // Two host entries, A.MU and its staged file, prove that there is something for the find calls
    // below to hide.
    EXPECT_EQ(namesIn(t).size(), 2u);
    for (const char* pattern : {"*.*", "*.MU", "A.*", "*.~*"}) {
        FindState state;
        std::vector<std::string> found;
        for (auto r = findFirst(pattern, 0, state); r.ok(); r = findNext(state)) found.push_back(r.value.name);
        // The vector holds the given number of copies of "A.MU": none for "*.~*", which only the
        // staged name could match, and one for the other patterns.
        EXPECT_EQ(found, std::vector<std::string>(std::string_view(pattern) == "*.~*" ? 0 : 1, "A.MU")) << pattern;
    }
}

TEST(StagedOutput, SeveralOutputsCommitAsOne)
{
    TestFolder t;
    // Each a rename that fails: the first (nothing is renamed) and the second (the first is put
    // back), over an old second file and over none.
    for (const char* rules : {"rename:1@ONE.DAT", "rename:1@TWO.DAT", "commit:1@TWO.DAT", ""}) {
        for (bool twoExisted : {true, false}) {
            SCOPED_TRACE(std::string(rules) + (twoExisted ? " over two files" : " over one"));
            // The successful round and the rounds with a second file would otherwise leave files
            // that change the next round's starting point.
            fs::remove_all(t.root());
            fs::create_directory(t.root());
            t.put("ONE.DAT", "old one");
            if (twoExisted) t.put("TWO.DAT", "old two");
            const std::vector<std::string> before = namesIn(t);
            auto one = stageOutput("ONE.DAT");
            auto two = stageOutput("TWO.DAT");
            ASSERT_TRUE(one.ok() && two.ok());
            ASSERT_EQ(writeFully(one.value.handle(), bytesOf("new one")), err::none);
            ASSERT_EQ(writeFully(two.value.handle(), bytesOf("new two")), err::none);
            // Set after both outputs are staged and written, so only the steps inside
            // commitTogether can meet the rule. The empty string sets no rule and is the round
            // that must succeed.
            if (*rules) faults(rules);
            StagedOutput* both[] = {&one.value, &two.value};
            const Error e = commitTogether(both);
            fault::clear();
            EXPECT_EQ(e != err::none, *rules != 0);
            if (*rules) {
                EXPECT_EQ(t.get("ONE.DAT"), "old one");
                if (twoExisted) {
                    EXPECT_EQ(t.get("TWO.DAT"), "old two");
                }
                // Equal listings also show that the hard links to the old targets are gone, and
                // that a TWO.DAT that did not exist has not appeared.
                EXPECT_EQ(namesIn(t), before);
            } else {
                EXPECT_EQ(t.get("ONE.DAT"), "new one");
                EXPECT_EQ(t.get("TWO.DAT"), "new two");
                EXPECT_EQ(namesIn(t), (std::vector<std::string>{"ONE.DAT", "TWO.DAT"}));
            }
        }
    }
}

TEST(StagedOutput, AnExitRemovesWhatIsStillStaged)
{
    TestFolder t;
    t.put("OLD.DAT", "old");
    EXPECT_TRUE(karsel::testing::exitsInTheMiddle([] {
        // Placement into static storage means no destructor runs for this output at exit, so the
        // removal has to come from the process-wide set of pending paths and not from abandon.
        alignas(StagedOutput) static unsigned char storage[sizeof(StagedOutput)];
        auto* out = new (storage) StagedOutput(std::move(stageOutput("OLD.DAT").value));
        (void)writeFully(out->handle(), bytesOf("half"));
        // Tells the helper that the output was still staged at the moment of the exit; without
        // that the checks below would prove nothing.
        return out->active();
    }));
    EXPECT_EQ(t.get("OLD.DAT"), "old");
    EXPECT_EQ(namesIn(t), std::vector<std::string>{"OLD.DAT"});
}

TEST(StagedOutput, SameHostFileSeesThroughNamesAndLinks)
{
    TestFolder t;
    t.put("SUB/SEED.MU", "seed");
    t.put("OTHER.MU", "other");
    fs::create_symlink(t.path("SUB/SEED.MU"), t.path("LINK.MU"));
    EXPECT_TRUE(sameHostFile("C:\\SUB\\SEED.MU", "sub/seed.mu"));
    // Both names end in the same device and inode, since the link is followed and the way through
    // ".." is resolved.
    EXPECT_TRUE(sameHostFile("C:\\LINK.MU", "C:\\SUB\\..\\SUB\\SEED.MU"));
    EXPECT_FALSE(sameHostFile("C:\\OTHER.MU", "C:\\SUB\\SEED.MU"));
    // Even a name compared with itself gives false while no file exists, so a new output is not
    // mistaken for an input.
    EXPECT_FALSE(sameHostFile("C:\\NEW.MU", "C:\\NEW.MU"));  // nothing there yet
}

} // namespace
} // namespace karsel::dos
