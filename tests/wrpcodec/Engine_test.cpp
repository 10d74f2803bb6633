// The engine's host interface: the entry point, options and passwords, skipped records, the
// sticky error flag and the finishing sequence after failures.
#include "tests/wrpcodec/Harness.h"

#include "platform/TestFolder.h"
#include "wrpcodec/HostFiles.h"

#include <set>
#include <string>

using namespace karsel;
using namespace karsel::wrp;
using namespace karsel::wrp::testing;
namespace mk = karsel::mkrecords;

namespace {

Bytes sampleRecords()
{
    ByteWriter w;
    mk::integerCell(w, 0xFF, 0, 0, 5);
    mk::labelCell(w, 0xFF, 1, 0, "'some text");
    const Byte f[] = {1, 2, 3, 4};
    mk::formulaCell(w, 0xFF, 2, 0, 2.5, f);
    mk::numberCell(w, 0x71, 0, 1, 3.25);
    mk::record(w, mk::kEndRecord, {});
    return w.take();
}

std::string text(const Bytes& b, std::size_t at, std::size_t n)
{
    return at + n <= b.size() ? std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                                            b.begin() + static_cast<std::ptrdiff_t>(at + n))
                              : "";
}

} // namespace

TEST(Engine, UnknownFunctionsAreRefusedAndChangeNothing)
{
    EngineRun run;
    for (unsigned f : {3u, 4u, 0xFFu})
        EXPECT_EQ(run.engine->call(f, nullptr), Signal::Failure);
    EXPECT_TRUE(run.file.bytes.empty());
    EXPECT_FALSE(run.engine->errorFlag());

    // The C entry point does the same.
    alignas(std::max_align_t) static Byte storage[sizeof(Engine) + 64];
    MemoryFile file;
    const WrpDosServices dos = file.services();
    WrpEngine* e = wrp_engine_init(storage, sizeof storage, &dos);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(wrp_call(e, 3, nullptr), WRP_FAILURE);
    EXPECT_EQ(wrp_engine_init(storage, 16, &dos), nullptr);
    const WrpBeginBlock block{1, 0, 0, 0, 0, nullptr};
    EXPECT_EQ(wrp_call(e, WRP_BEGIN_FILE, &block), WRP_SUCCESS);
    EXPECT_EQ(wrp_call(e, WRP_END_FILE, nullptr), WRP_SUCCESS);
    EXPECT_EQ(text(file.bytes, 0, 3), "Z20");
}

TEST(Engine, OptionBytesFollowTheSettings)
{
    struct Case {
        std::uint16_t dropEmpty, formulaValues;
        const char* options;
    } cases[] = {
        {0, 0, "NNNNNNNNY"}, {1, 0, "YNNNNNNNY"}, {2, 0, "NNNNNNNNY"},
        {0, 1, "NNNNYNNNY"}, {0, 2, "NYNNNNNNY"}, {0, 3, "NNNNNNNNY"},
    };
    for (const Case& c : cases) {
        const Bytes file = compress(sampleRecords(), {c.dropEmpty, c.formulaValues});
        EXPECT_EQ(text(file, 3, 9), c.options) << c.dropEmpty << " " << c.formulaValues;
    }
    // Setting 3 behaves like 0 throughout.
    EXPECT_EQ(compress(sampleRecords(), {0, 3}), compress(sampleRecords(), {0, 0}));
}

TEST(Engine, PasswordsAreUpperCasedAndLengthFifteenIsRefused)
{
    EngineRun run;
    ASSERT_EQ(run.begin({0, 0, true, "abc"}), Signal::Success);
    EXPECT_EQ(std::string(run.engine->password().begin(), run.engine->password().end()), "ABC");
    EXPECT_TRUE(run.engine->options().password);
    EXPECT_TRUE(run.put(sampleRecords()));
    EXPECT_EQ(run.end(), Signal::Success);
    EXPECT_EQ(run.file.bytes[6], 'Y');
    // The reader gets it back with the password in any case, and refuses a wrong one.
    EXPECT_EQ(decode(run.file.bytes, "Abc").records.size(), 5u);
    EXPECT_EQ(wrpdump::readAll(run.file.bytes, Bytes{'A', 'B', 'D'}).outcome.status, ReadStatus::WrongPassword);

    EngineRun refused;
    EXPECT_EQ(refused.begin({0, 0, true, std::string(15, 'x')}), Signal::Failure);
    EXPECT_TRUE(refused.file.bytes.empty());
    EXPECT_TRUE(refused.engine->errorFlag());
    EXPECT_EQ(refused.engine->call(WRP_PUT_RECORD, sampleRecords().data()), Signal::Failure);

    EngineRun longest;
    EXPECT_EQ(longest.begin({0, 0, true, std::string(14, 'q')}), Signal::Success);
}

TEST(Engine, EmptyPasswordAndASecondBeginFileMeanNoPassword)
{
    const Bytes plain = compress(sampleRecords());
    EXPECT_EQ(plain[6], 'N');
    EXPECT_EQ(compress(sampleRecords(), {0, 0, true, ""}), plain);

    // A second file on the same engine, without a password this time, is not enciphered.
    EngineRun run;
    ASSERT_EQ(run.begin({1, 2, true, "secret"}), Signal::Success);
    EXPECT_TRUE(run.put(sampleRecords()));
    EXPECT_EQ(run.end(), Signal::Success);
    run.file.bytes.clear();
    run.file.position = 0;
    ASSERT_EQ(run.begin({}), Signal::Success);
    EXPECT_TRUE(run.put(sampleRecords()));
    EXPECT_EQ(run.end(), Signal::Success);
    EXPECT_EQ(run.file.bytes, plain);
}

TEST(Engine, SkippedRecordsLeaveNoTrace)
{
    ByteWriter coded, skipped;
    mk::record(coded, 150, Bytes{9, 9});
    mk::record(skipped, 151, Bytes{9, 9});
    mk::record(skipped, 0x7FFF, {});
    EngineRun run;
    ASSERT_EQ(run.begin({}), Signal::Success);
    const std::size_t before = run.engine->compressor().dictionary().formulaCount();
    for (const Bytes& r : {skipped.data()})
        EXPECT_TRUE(run.put(r));
    // Lengths whose record size wraps to 0 or 0xFFFF are skipped, not read.
    for (std::uint16_t length : {0xFFFCu, 0xFFFBu}) {
        Byte head[4] = {14, 0, static_cast<Byte>(length), static_cast<Byte>(length >> 8)};
        EXPECT_EQ(run.engine->putRecord(head), Signal::Success);
    }
    EXPECT_TRUE(run.put(coded.data()));
    EXPECT_EQ(run.end(), Signal::Success);
    EXPECT_EQ(run.engine->compressor().dictionary().formulaCount(), before);
    const auto records = decode(run.file.bytes).records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 150);
    EXPECT_EQ(records[0].data, (Bytes{9, 9}));
}

TEST(Engine, WithoutRecordsTheStreamIsEmpty)
{
    const Bytes file = compress({});
    EXPECT_EQ(text(file, 46, 5), "SFTSP");
    EXPECT_TRUE(decode(file).records.empty());
}

TEST(Engine, FailedWriteIsStickyAndTheFinishStillRuns)
{
    Bytes many;
    {
        ByteWriter w;
        for (std::uint16_t r = 0; r < 200; ++r)
            for (std::uint16_t c = 0; c < 8; ++c)
                mk::numberCell(w, 0xFF, c, r, r * 8.0 + c + 0.1);
        many = w.take();
    }
    const RecordFileCheck records = checkRecordFile(many);
    EngineRun run;
    ASSERT_EQ(run.begin({}), Signal::Success);
    run.file.failWriteAt = run.file.writes + 1; // the second buffer of the record stream
    std::size_t failedAt = 0;
    for (std::size_t i = 0; i < records.count(); ++i) {
        if (run.engine->putRecord(records.record(i)) == Signal::Failure) {
            failedAt = i;
            break;
        }
    }
    ASSERT_GT(failedAt, 0u);
    EXPECT_TRUE(run.engine->errorFlag());
    const int writes = run.file.writes;
    for (std::size_t i = failedAt + 1; i < records.count(); ++i)
        EXPECT_EQ(run.engine->putRecord(records.record(i)), Signal::Failure);
    EXPECT_EQ(run.file.writes, writes); // refused at once, nothing written

    // EndFile neither tests nor clears the flag: the closing sections are written.
    EXPECT_EQ(run.end(), Signal::Success);
    EXPECT_EQ(run.engine->status(), 0);
    EXPECT_TRUE(run.engine->errorFlag());
    const Bytes& b = run.file.bytes;
    EXPECT_EQ(text(b, b.size() - 26, 26), std::string(kEndText) + "!\r\n");

    // A later BeginFile still writes its header, and reports the old failure.
    run.file.bytes.clear();
    run.file.position = 0;
    EXPECT_EQ(run.begin({}), Signal::Failure);
    EXPECT_EQ(text(run.file.bytes, 0, 3), "Z20");
}

TEST(Engine, FailedFinishSetsStatusTwenty)
{
    EngineRun run;
    ASSERT_EQ(run.begin({}), Signal::Success);
    EXPECT_TRUE(run.put(sampleRecords()));
    run.file.failFrom = run.file.writes;
    EXPECT_EQ(run.end(), Signal::Failure);
    EXPECT_EQ(run.engine->status(), kStatusFinishFailed);
    EXPECT_FALSE(run.engine->errorFlag());
}

// The same through the platform layer's fault hook, on a real file: a disk that fills up.
TEST(Engine, DiskFullThroughThePlatformFaultHook)
{
    karsel::testing::TestFolder folder;
    const Bytes records = mk::generateWorksheet(3000, 7);
    for (const char* rule : {"write:6", "write:6+=100"}) {
        const auto plan = fault::parse(rule);
        ASSERT_TRUE(plan.has_value());
        fault::set(*plan);
        const auto out = dos::create("C:\\OUT.WRP");
        ASSERT_TRUE(out.ok());
        const WrpDosServices services = platformServices();
        auto engine = std::make_unique<Engine>(&services);
        const WrpBeginBlock block{out.value, 0, 0, 0, 0, nullptr};
        ASSERT_EQ(engine->beginFile(block), Signal::Success);
        bool failed = false;
        const RecordFileCheck check = checkRecordFile(records);
        for (std::size_t i = 0; i < check.count(); ++i)
            failed = engine->putRecord(check.record(i)) == Signal::Failure || failed;
        EXPECT_TRUE(failed) << rule;
        const Signal finished = engine->endFile();
        EXPECT_EQ(dos::close(out.value), 0);
        fault::clear();
        const std::string file = folder.get("OUT.WRP");
        if (std::string(rule) == "write:6") {
            // One failed write: the rest of the disk takes the closing sections.
            EXPECT_EQ(finished, Signal::Success);
            EXPECT_EQ(file.substr(file.size() - 26), std::string(kEndText) + "!\r\n");
        } else {
            EXPECT_EQ(finished, Signal::Failure);
            EXPECT_EQ(engine->status(), kStatusFinishFailed);
        }
        EXPECT_EQ(file.substr(0, 3), "Z20");
    }
}

TEST(Engine, MissingSectionBreakAfterAnExactBufferFill)
{
    // Grow one opaque record until the record stream and "SFTSP" fill the 512-byte buffer that
    // started at offset 46 exactly: the dictionary then follows with no section break.
    bool found = false;
    for (std::size_t length = 480; length < 512 && !found; ++length) {
        ByteWriter w;
        mk::record(w, 99, Bytes(length, 0x5A));
        const Bytes file = compress(w.data());
        const std::uint32_t dictionary = loadLE32(file.data() + 26);
        if (text(file, dictionary - 5, 5) != "SFTSP") {
            EXPECT_EQ(text(file, dictionary - 9, 9), "SFTSP!\r\nZ");
            continue;
        }
        found = true;
        EXPECT_EQ(dictionary, 46u + 512u);
        EXPECT_EQ(text(file, dictionary, 3), std::string("\0\0!", 3));
        const auto records = decode(file).records;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].data.size(), length);
    }
    EXPECT_TRUE(found);
}

TEST(Engine, FinishAfterAFailedHeaderNeverWritesOverTheFileStart)
{
    // The first write (the header's first section) fails: the header positions stay unknown.
    EngineRun run;
    run.file.failWriteAt = 0;
    EXPECT_EQ(run.begin({}), Signal::Failure);
    EXPECT_EQ(run.end(), Signal::Failure);
    EXPECT_EQ(run.engine->status(), kStatusFinishFailed);
    const Bytes& b = run.file.bytes;
    EXPECT_EQ(text(b, 0, 5), "SFTSP"); // written where the file stood, nothing patched in

    // Calls before any BeginFile have no file to write to: a record only fills the buffer, the
    // finish fails, and nothing breaks.
    EngineRun fresh;
    EXPECT_EQ(fresh.engine->call(WRP_PUT_RECORD, sampleRecords().data()), Signal::Success);
    EXPECT_EQ(fresh.end(), Signal::Failure);
    EXPECT_TRUE(fresh.file.bytes.empty());
}

// Opaque records of length 0 and empty texts write no bits of their own at any pending-bit
// state; worksheets full of them come back whole.
TEST(Engine, EmptyGroupsAtEveryPendingBitStateRoundTrip)
{
    ByteWriter w;
    for (unsigned k = 0; k < 64; ++k) {
        // Letters of 4 and 8 bits and a run marker move the pending bits on.
        mk::textRecord(w, 37, std::string(k % 5, 'e') + std::string(k % 3, 'x') + (k % 4 ? "" : "ooooooo"));
        if (k % 3 == 0)
            mk::integerCell(w, 0xFF, 0, static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k * 37));
        mk::record(w, 2, {});
        mk::textRecord(w, 38, "");
    }
    mk::record(w, mk::kEndRecord, {});
    const Bytes records = w.take();

    // The pending bits where each empty group starts: after 3 + 8 + 8 bits of an opaque
    // record's head, after 3 + 8 + 11 bits of a text record's head.
    MemoryFile file;
    DosTarget target;
    target.services = file.services();
    OutputWriter out;
    out.reset(target, {}, 0);
    Compressor compressor;
    compressor.reset({});
    std::set<unsigned> opaqueStates, textStates;
    const RecordFileCheck check = checkRecordFile(records);
    for (std::size_t i = 0; i < check.count(); ++i) {
        const std::span<const Byte> r = check.record(i);
        const std::uint16_t type = loadLE16(r.data());
        if (type == 2)
            opaqueStates.insert((out.pendingBits() + 19) % 16);
        if (type == 38)
            textStates.insert((out.pendingBits() + 22) % 16);
        compressor.code(type, r.subspan(4), out);
    }
    EXPECT_EQ(opaqueStates.size(), 16u);
    EXPECT_EQ(textStates.size(), 16u);

    for (const Settings& s : {Settings{}, Settings{0, 0, true, "pw"}})
        EXPECT_EQ(wrpdump::toRecordFile(decode(compress(records, s), s.password).records), records);
}

namespace {
// One record line of the mkrecords description language ("record TYPE hex bytes...").
Bytes oneRecord(std::uint16_t type, std::string_view dataHex)
{
    Bytes out;
    std::size_t line = 0;
    EXPECT_TRUE(mk::parseDescription("record " + std::to_string(type) + " " + std::string(dataHex), out, line));
    return out;
}
} // namespace

// Content the format reduces is taken and coded as the format defines; what it does not carry
// is gone when the file is read back. Only what would read back as another record is refused.
TEST(Engine, ContentTheFormatReducesIsCodedAndReadsBackAsCarried)
{
    struct Case {
        const char* what;
        std::uint16_t type;
        const char* data;
        std::uint16_t backType;
        const char* back; // the data read back
    } cases[] = {
        {"integer cell of 9 bytes", 13, "ff0100000005009999", 13, "ff01000000 0500"},
        {"blank cell of 3 bytes", 12, "ff0200", 12, "ff02000000"},
        {"number cell without its value", 14, "7100000100", 14, "7100000100 0000000000000000"},
        {"label with bytes after its zero", 15, "ff0000000027486900aaaa", 15, "ff00000000 27486900"},
        {"label without its zero", 15, "ff00000000274869", 15, "ff00000000 27486900"},
        {"formula whose length word is 9 for 3 bytes", 16, "ff00000000 000000000000f03f 0900 010203", 16,
         "ff00000000 000000000000f03f 0300 010203"},
        {"text record without its zero", 37, "616263", 37, "61626300"},
        {"named range of 20 bytes", 71, "4142000000000000000000000000000002000300", 71,
         "41420000000000000000000000000000 0200 0300 0000 0000 00"},
        {"named range whose name runs into its coordinates", 71,
         "4142434445464748494a4b4c4d4e4f50 0500 0600 0700 0800 01", 71,
         "4142434445464748494a4b4c4d4e4f50 0500 0600 0700 0800 01"},
        {"negative type with the low byte of an integer cell", 0x800D, "0102", 13, "0102"},
    };
    for (const Case& c : cases) {
        Bytes records = oneRecord(c.type, c.data);
        const Bytes end = oneRecord(mk::kEndRecord, "");
        records.insert(records.end(), end.begin(), end.end());
        ASSERT_TRUE(checkRecordFile(records).ok) << c.what;
        Bytes want = oneRecord(c.backType, c.back);
        want.insert(want.end(), end.begin(), end.end());
        EXPECT_EQ(wrpdump::toRecordFile(decode(compress(records)).records), want) << c.what;
    }

    struct Refused {
        const char* what;
        std::uint16_t type;
        const char* data;
    } refused[] = {
        {"cell in column 256", 13, "ff00010000 0500"},
        {"negative type read back as a blank cell", 0x800C, "ff00000000"},
        {"negative type read back as a text", 0x8026, "4100"},
        {"negative type read back as a named range", 0xFF47, ""},
    };
    for (const Refused& r : refused) {
        const RecordFileCheck check = checkRecordFile(oneRecord(r.type, r.data));
        EXPECT_FALSE(check.ok) << r.what;
        EXPECT_EQ(check.faultOffset, 0u) << r.what;
    }
    // A record the engine skips may be longer than its record buffer.
    EXPECT_TRUE(checkRecordFile(oneRecord(200, std::string(2 * 3000, '0'))).ok);
    EXPECT_FALSE(checkRecordFile(oneRecord(50, std::string(2 * 2064, '0'))).ok);
}

// A worksheet far larger than the reader's 4 KB window, whose repeated cells are formulas
// written inline (the dictionary is full): a repeat reads the formula's bytes back from where
// the row above stood in the stream, before the window, with and without the password.
TEST(Engine, InlineFormulasRepeatedFromEarlierInALargeFileRoundTrip)
{
    ByteWriter w;
    auto formula = [](unsigned seed) {
        Bytes f(180);
        for (std::size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<Byte>(seed * 31 + i * 7);
        return f;
    };
    for (std::uint16_t c = 0; c < 60; ++c) // fills the dictionary's share of the pool
        mk::formulaCell(w, 0xFF, c, 0, 1.0, formula(c));
    for (std::uint16_t row = 10; row < 40; ++row)
        for (std::uint16_t c = 0; c < 8; ++c)
            mk::formulaCell(w, 0xFF, c, row, row * 0.5,
                            formula(1000u + c + static_cast<unsigned>(row / 10) * 8));
    const Bytes records = w.take();
    for (const Settings& s : {Settings{}, Settings{0, 0, true, "pw"}}) {
        const Bytes file = compress(records, s);
        ASSERT_GT(file.size(), 3u * 4096);
        const auto decoded = decode(file, s.password);
        std::size_t repeats = 0;
        for (const auto& r : decoded.records)
            repeats += r.inlineFormula && (r.code == 0 || r.code == 7) ? 1 : 0;
        EXPECT_GT(repeats, 100u);
        EXPECT_EQ(wrpdump::toRecordFile(decoded.records), records);
    }
}

// Label texts coded ahead (as wrpsave codes them on its reading thread) give the bytes the
// engine makes when it codes them itself, also when the entries run out or one is cut short
// part of the way, and with blank labels left out (they take their entry too).
TEST(Engine, LabelTextsCodedAheadGiveTheSameFile)
{
    ByteWriter w;
    mk::labelCell(w, 0xFF, 0, 0, "'   ");
    for (std::uint16_t row = 0; row < 40; ++row) {
        mk::labelCell(w, 0xFF, 1, row, "'Total " + std::to_string(row % 7));
        mk::labelCell(w, 0x71, 2, row, "\"MIXED case Words and more " + std::string(row, 'x'));
        mk::numberCell(w, 0xFF, 3, row, row * 1.5);
        mk::labelCell(w, 0xFF, 4, row, "^" + std::string(300 + row, static_cast<char>('a' + row % 26)));
    }
    const Byte header[] = {'H', 'e', 'a', 'd', 0};
    mk::record(w, 37, header);
    const Bytes records = w.take();
    Bytes texts(records.size() + 8); // the engine reads 8 bytes past the entries
    const std::size_t all = codeLabelTexts(records, std::span<Byte>(texts).first(records.size()));
    ASSERT_GT(all, 0u);
    const RecordFileCheck check = checkRecordFile(records);
    ASSERT_TRUE(check.ok);
    for (const Settings& s : {Settings{}, Settings{1, 0, true, "pw"}}) {
        const Bytes alone = compress(records, s);
        for (const std::size_t given : {all, all / 2, std::size_t{0}}) {
            EngineRun run;
            ASSERT_EQ(run.begin(s), Signal::Success);
            run.engine->useCodedTexts(std::span<const Byte>(texts).first(given));
            for (std::size_t i = 0; i < check.count(); ++i)
                ASSERT_EQ(run.engine->call(WRP_PUT_RECORD, check.record(i).data()), Signal::Success);
            ASSERT_EQ(run.end(), Signal::Success);
            EXPECT_EQ(run.file.bytes, alone) << given << " of " << all << " bytes of texts";
        }
    }
}
