// Record files checked in pieces, as wrpsave reads them: any cut of a file into pieces gives the
// whole file's first fault at the same offset, and a named file read in blocks gives its
// records whole, every byte once.
#include "platform/TestFolder.h"
#include "wrpcodec/HostFiles.h"
#include "wrpcodec/RecordFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace karsel;
using namespace karsel::wrp;

namespace {

void addRecord(Bytes& out, std::uint16_t type, Bytes data)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    storeLE16(out.data() + at, type);
    storeLE16(out.data() + at + 2, static_cast<std::uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}
// A cell's data: format, column, row, then `rest` bytes of value.
Bytes cell(std::uint16_t column, std::size_t rest)
{
    Bytes d(5 + rest, 0x11);
    d[0] = 0xFF;
    storeLE16(d.data() + 1, column);
    storeLE16(d.data() + 3, 7);
    return d;
}

// The verdict when the file arrives `pieceSize` bytes at a time; `records` gets what the pieces
// handed out as whole records.
RecordRun inPieces(const Bytes& file, std::size_t pieceSize, Bytes& records)
{
    std::size_t done = 0, arrived = 0;
    for (;;) {
        arrived = std::min(file.size(), arrived + pieceSize);
        const bool atEnd = arrived == file.size();
        const RecordRun run = checkRecords(std::span<const Byte>(file).subspan(done, arrived - done), done, atEnd);
        if (!run.ok)
            return run;
        records.insert(records.end(), file.begin() + static_cast<std::ptrdiff_t>(done),
                       file.begin() + static_cast<std::ptrdiff_t>(done + run.whole));
        done += run.whole;
        if (atEnd)
            return run;
    }
}

// One reading of a record input as wrpsave makes it: windows walked and consumed to the end or
// to the first fault. Each record handed over must start where the last one ended.
struct Pass {
    Bytes records;
    RecordRun run;
    int windows = 0;
};
Pass readThrough(RecordInput& input)
{
    Pass pass;
    for (bool atEnd = false; !atEnd; ++pass.windows) {
        const RecordInput::Window w = input.read();
        EXPECT_EQ(w.error, 0);
        EXPECT_EQ(w.offset, pass.records.size());
        pass.run = walkRecords(w.bytes, w.offset, w.atEnd, [&](std::span<const Byte> r, std::size_t offset) {
            EXPECT_EQ(offset, pass.records.size());
            pass.records.insert(pass.records.end(), r.begin(), r.end());
            return true;
        });
        if (!pass.run.ok)
            break;
        input.consume(pass.run.whole);
        atEnd = w.atEnd;
    }
    return pass;
}

} // namespace

TEST(RecordFile, EveryCutIntoPiecesFindsTheFirstFaultWhereTheWholeFileDoes)
{
    // Good records around the one that matters: cells (the quick path), a long record of a type
    // the engine skips, short records of low types.
    Bytes good;
    addRecord(good, 13, cell(3, 2));
    addRecord(good, 200, Bytes(3000, 0x30));
    addRecord(good, 12, Bytes{0xFF, 0x01}); // too short to hold a column: coded as it stands
    addRecord(good, 15, cell(255, 6));
    addRecord(good, 1, {});
    const std::size_t after = good.size();
    struct Case {
        const char* what;
        std::uint16_t type;
        Bytes data;
        std::size_t cut;   // bytes of the added record kept (whole when larger)
        const char* fault; // nullptr: the file is good
    };
    const std::vector<Case> cases = {
        {"good", 14, cell(255, 8), SIZE_MAX, nullptr},
        {"formula in column 256", 16, cell(256, 10), SIZE_MAX, "column is above 255"},
        {"label in column 0x1200", 15, cell(0x1200, 3), SIZE_MAX, "column is above 255"},
        {"record of 2064 bytes", 50, Bytes(2064, 0), SIZE_MAX, "longer than 2063"},
        {"skipped type of 2064 bytes", 151, Bytes(2064, 0), SIZE_MAX, nullptr},
        {"negative type read as a blank cell", 0x800C, cell(0, 0), SIZE_MAX, "low byte is 12"},
        {"negative type read as a text", 0xFF26, Bytes{0x41, 0}, SIZE_MAX, "low byte is 12"},
        {"negative type of another low byte", 0x8001, Bytes{1, 2}, SIZE_MAX, nullptr},
        {"head cut after 3 bytes", 13, cell(0, 2), 3, "truncated record head"},
        {"data cut", 15, cell(0, 40), 20, "runs past the end"},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        addRecord(file, c.type, c.data);
        if (c.cut == SIZE_MAX) // a good record after the one tested
            addRecord(file, 13, cell(1, 2));
        else
            file.resize(after + c.cut);
        const RecordFileCheck whole = checkRecordFile(file);
        ASSERT_EQ(whole.ok, c.fault == nullptr) << c.what << ": " << whole.fault;
        if (c.fault) {
            EXPECT_EQ(whole.faultOffset, after) << c.what;
            EXPECT_NE(whole.fault.find(c.fault), std::string::npos) << c.what << ": " << whole.fault;
        }
        for (std::size_t pieceSize : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{7},
                                      std::size_t{100}, std::size_t{2069}, file.size()}) {
            Bytes records;
            const RecordRun run = inPieces(file, pieceSize, records);
            EXPECT_EQ(run.ok, whole.ok) << c.what << " in pieces of " << pieceSize;
            if (!run.ok) {
                EXPECT_EQ(run.faultOffset, whole.faultOffset) << c.what << " in pieces of " << pieceSize;
                EXPECT_EQ(std::string(run.fault), whole.fault) << c.what << " in pieces of " << pieceSize;
            }
            // Whole records only, in order, and none from the fault on.
            const std::size_t upTo = run.ok ? file.size() : whole.faultOffset;
            EXPECT_TRUE(records.size() <= upTo && std::equal(records.begin(), records.end(), file.begin()) &&
                        (!run.ok || records.size() == file.size()))
                << c.what << " in pieces of " << pieceSize;
        }
    }
}

TEST(RecordInput, ANamedFileComesInWholeRecordsEveryByteOnce)
{
    karsel::testing::TestFolder t;
    // Records of every length up to the longest, so that blocks of 256 KB cut many of them.
    Bytes file;
    std::uint32_t seed = 7;
    while (file.size() < 900 * 1024) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = (seed >> 8) % 5 == 0 ? (seed >> 4) % 65536 : (seed >> 12) % 40;
        addRecord(file, 200, Bytes(length, static_cast<Byte>(seed >> 20)));
    }
    addRecord(file, 200, Bytes(65535, 0x42));
    t.put("SHEET.REC", std::string(file.begin(), file.end()));
    Bytes damaged = file;
    const std::size_t badAt = file.size();
    addRecord(damaged, 13, cell(300, 2));
    addRecord(damaged, 13, cell(3, 2));
    t.put("BAD.REC", std::string(damaged.begin(), damaged.end()));

    RecordInput input;
    ASSERT_EQ(input.open("SHEET.REC"), 0);
    const Pass got = readThrough(input);
    EXPECT_TRUE(got.run.ok);
    EXPECT_EQ(got.records, file);
    EXPECT_GT(got.windows, 3);
    EXPECT_TRUE(input.read().atEnd);

    // A walk stopped after a record ends right after that record.
    RecordInput again;
    ASSERT_EQ(again.open("SHEET.REC"), 0);
    const RecordInput::Window w = again.read();
    std::size_t taken = 0;
    const RecordRun stopped = walkRecords(w.bytes, w.offset, w.atEnd, [&](std::span<const Byte> r, std::size_t) {
        taken += r.size();
        return taken < 100000;
    });
    EXPECT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.whole, taken);
    EXPECT_GE(taken, 100000u);

    RecordInput bad;
    ASSERT_EQ(bad.open("BAD.REC"), 0);
    const Pass broken = readThrough(bad);
    ASSERT_FALSE(broken.run.ok);
    EXPECT_EQ(broken.run.faultOffset, badAt);
    EXPECT_EQ(broken.records, file); // every record before the bad one

    RecordInput missing;
    EXPECT_EQ(missing.open("NONE.REC"), dos::err::fileNotFound);
}

TEST(RecordInput, AWindowStaysAsItWasWhileTheNextOnesAreRead)
{
    karsel::testing::TestFolder t;
    Bytes file;
    for (std::uint32_t i = 0; file.size() < 3200 * 1024; ++i)
        addRecord(file, 200, Bytes(1000 + i % 3000, static_cast<Byte>(i * 37)));
    t.put("SHEET.REC", std::string(file.begin(), file.end()));
    RecordInput input;
    ASSERT_EQ(input.open("SHEET.REC"), 0);
    std::vector<RecordInput::Window> kept;
    for (bool atEnd = false; !atEnd;) {
        const RecordInput::Window w = input.read();
        ASSERT_EQ(w.error, 0);
        const RecordRun run = checkRecords(w.bytes, w.offset, w.atEnd);
        ASSERT_TRUE(run.ok);
        input.consume(run.whole);
        atEnd = w.atEnd;
        kept.push_back(w);
        // The window itself and the ones before it that are kept still hold the file's bytes.
        for (std::size_t back = 0; back < RecordInput::kKeptWindows && back < kept.size(); ++back) {
            const RecordInput::Window& k = kept[kept.size() - 1 - back];
            ASSERT_TRUE(std::equal(k.bytes.begin(), k.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(k.offset)))
                << "window at " << k.offset << ", " << back << " reads back";
        }
    }
    EXPECT_GT(kept.size(), RecordInput::kKeptWindows + 2); // every buffer is used again
}
