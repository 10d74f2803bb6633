// The worksheet reader over a file read in blocks, as wrpdump reads one: every block size reads
// the same records and refuses a damaged file with the same reason as a read from memory, and an
// input error is reported as one, never as records made from missing bytes.
#include "tests/wrpcodec/Harness.h"

#include "wrpcodec/BlockSource.h"

#include <cstring>
#include <string>

using namespace karsel;
using namespace karsel::wrp;
using namespace karsel::wrp::testing;
namespace mk = karsel::mkrecords;

namespace {

// A file in memory, fetched block by block; fetches from `failFrom` on fail.
struct Fetched {
    const Bytes& bytes;
    std::size_t failFrom = SIZE_MAX;
    std::size_t fetches = 0;

    static bool fetch(void* context, std::size_t offset, std::span<Byte> out)
    {
        auto& self = *static_cast<Fetched*>(context);
        ++self.fetches;
        if (offset + out.size() > self.failFrom)
            return false;
        std::memcpy(out.data(), self.bytes.data() + offset, out.size());
        return true;
    }
};

struct Outcome {
    ReadStatus status;
    std::string reason;
    Bytes records;
};

bool append(void* context, const ReadRecord& r)
{
    ByteWriter w;
    mk::record(w, r.type, r.data);
    const Bytes one = w.take();
    auto& out = *static_cast<Bytes*>(context);
    out.insert(out.end(), one.begin(), one.end());
    return true;
}

Outcome readFrom(const ByteSource& source, std::string_view password)
{
    Outcome o;
    WorksheetInfo info;
    const ReadOutcome r = readWorksheet(source, asBytes(password), info, RecordSink{&o.records, &append});
    o.status = r.status;
    o.reason = r.reason;
    return o;
}

Outcome inBlocks(const Bytes& file, std::size_t blockSize, std::string_view password = {},
                 std::size_t failFrom = SIZE_MAX)
{
    Fetched fetched{file, failFrom};
    BlockSource blocks(file.size(), blockSize, &fetched, &Fetched::fetch);
    return readFrom(blocks.source(), password);
}

Outcome inMemory(const Bytes& file, std::string_view password = {})
{
    return readFrom(memorySource(file), password);
}

// Formulas in the dictionary and inline ones repeated from far back, so that the stream's
// window, the dictionary and the blocks all cross one another's boundaries.
Bytes formulaSheet()
{
    ByteWriter w;
    auto formula = [](unsigned seed, std::size_t size) {
        Bytes f(size);
        for (std::size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<Byte>(seed * 31 + i * 7);
        return f;
    };
    for (std::uint16_t c = 0; c < 60; ++c)
        mk::formulaCell(w, 0xFF, c, 0, 1.0, formula(c, 20 + c * 3));
    for (std::uint16_t row = 10; row < 60; ++row)
        for (std::uint16_t c = 0; c < 8; ++c)
            mk::formulaCell(w, 0xFF, c, row, row * 0.5, formula(row % 3 == 0 ? c : 1000u + c + row / 10 * 8u, 180));
    mk::record(w, mk::kEndRecord, {});
    return w.take();
}

} // namespace

TEST(BlockSource, EveryBlockSizeReadsWhatMemoryReads)
{
    const struct {
        const char* what;
        Bytes records;
        Settings settings;
    } sheets[] = {
        {"generated", mk::generateWorksheet(6000, 4, 23), {}},
        {"formulas", formulaSheet(), {}},
        {"formulas, password", formulaSheet(), Settings{0, 0, true, "pw"}},
        {"short formula values", formulaSheet(), Settings{0, 1}},
    };
    for (const auto& s : sheets) {
        const Bytes file = compress(s.records, s.settings);
        ASSERT_GT(file.size(), 3u * 4096) << s.what;
        const Outcome want = inMemory(file, s.settings.password);
        ASSERT_EQ(want.status, ReadStatus::Ok) << s.what << ": " << want.reason;
        EXPECT_EQ(want.records, s.records) << s.what;
        for (std::size_t blockSize : {1u, 7u, 4095u, 4096u, 4097u, 65536u}) {
            const Outcome got = inBlocks(file, blockSize, s.settings.password);
            EXPECT_EQ(got.status, ReadStatus::Ok) << s.what << ", blocks of " << blockSize << ": " << got.reason;
            EXPECT_EQ(got.records, want.records) << s.what << ", blocks of " << blockSize;
        }
    }
}

TEST(BlockSource, DamagedFilesGiveTheSameReason)
{
    const Bytes good = compress(formulaSheet());
    std::vector<Bytes> damaged;
    for (std::size_t keep : {std::size_t{0}, std::size_t{45}, std::size_t{60}, good.size() / 2, good.size() - 90,
                             good.size() - 30})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
    // The header's fields, the record stream, the dictionary's count and a formula's length,
    // the pointer table and the end text.
    const std::size_t dictionary = loadLE32(good.data() + 26);
    for (std::size_t at : {std::size_t{5}, std::size_t{27}, std::size_t{38}, std::size_t{2000}, std::size_t{9000},
                           dictionary + 1, dictionary + 5, good.size() - 120, good.size() - 10}) {
        damaged.push_back(good);
        for (std::size_t i = at; i < at + 4; ++i)
            damaged.back()[i] = 0xFF;
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const Outcome want = inMemory(damaged[i]);
        for (std::size_t blockSize : {3u, 4096u}) {
            const Outcome got = inBlocks(damaged[i], blockSize);
            EXPECT_EQ(got.status, want.status) << "file " << i << ", blocks of " << blockSize;
            EXPECT_EQ(got.reason, want.reason) << "file " << i << ", blocks of " << blockSize;
            EXPECT_EQ(got.records, want.records) << "file " << i << ", blocks of " << blockSize;
        }
    }
}

TEST(BlockSource, AnInputErrorIsReportedAsOne)
{
    const Bytes file = compress(formulaSheet());
    const Outcome whole = inMemory(file);
    ASSERT_EQ(whole.status, ReadStatus::Ok);
    // In the header, in the stream, and past the stream (the dictionary and the closing).
    for (std::size_t failFrom : {std::size_t{0}, std::size_t{30}, std::size_t{5000}, file.size() - 200}) {
        const Outcome got = inBlocks(file, 512, {}, failFrom);
        EXPECT_EQ(got.status, ReadStatus::Damaged) << failFrom;
        EXPECT_EQ(got.reason, "the file could not be read (an input error)") << failFrom;
        // What was handed over is a true beginning of the worksheet.
        EXPECT_LE(got.records.size(), whole.records.size()) << failFrom;
        EXPECT_TRUE(std::equal(got.records.begin(), got.records.end(), whole.records.begin())) << failFrom;
    }
}

TEST(BlockSource, TheStreamAndTheDictionaryKeepABlockEach)
{
    // Formula cells that take their bytes from the dictionary all through the stream.
    const Byte f[] = {0x10, 0x20, 0x30, 0x40, 0x50};
    ByteWriter w;
    for (std::uint16_t i = 0; i < 3000; ++i)
        mk::formulaCell(w, 0xFF, static_cast<std::uint16_t>(i % 7), i, i * 1.5, f);
    mk::record(w, mk::kEndRecord, {});
    const Bytes file = compress(w.take());
    Fetched fetched{file};
    BlockSource blocks(file.size(), 4096, &fetched, &Fetched::fetch);
    ASSERT_EQ(readFrom(blocks.source(), {}).status, ReadStatus::Ok);
    // Each block of the file once, and the dictionary's and closing blocks a few times more.
    EXPECT_LE(fetched.fetches, file.size() / 4096 + 6);
}
