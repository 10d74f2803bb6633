// The worksheet reader against files made outside the project: every expected file of
// tests/cases/wrp reads back to the records the format carries, and damaged files are refused
// with a reason, never read as something else.
#include "wrpcodec/WorksheetReader.h"
#include "wrpcodec/wrpcodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace karsel;
using namespace karsel::wrp;

namespace {

Bytes fileBytes(const std::string& name)
{
    std::ifstream in(std::string(KARSEL_WRP_CASES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes hex(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<Byte>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// The records read, in the record-file form.
struct Collected {
    ReadOutcome outcome;
    WorksheetInfo info;
    Bytes records;
};

bool append(void* context, const ReadRecord& r)
{
    Bytes& out = *static_cast<Bytes*>(context);
    out.push_back(static_cast<Byte>(r.type));
    out.push_back(static_cast<Byte>(r.type >> 8));
    out.push_back(static_cast<Byte>(r.data.size()));
    out.push_back(static_cast<Byte>(r.data.size() >> 8));
    out.insert(out.end(), r.data.begin(), r.data.end());
    return true;
}

Collected read(std::span<const Byte> file, std::string_view password = {})
{
    Collected c;
    c.outcome = readWorksheet(file, asBytes(password), c.info, RecordSink{&c.records, &append});
    return c;
}

} // namespace

TEST(WorksheetReader, ExpectedFilesReadBackToWhatTheFormatCarries)
{
    struct Case {
        const char* name;
        const char* readBack; // the records in hex, or nullptr: exactly the case's record file
    } cases[] = {
        {"empty-byte-string/one-cell-end", nullptr},
        {"empty-byte-string/cell-end-short", nullptr},
        {"empty-byte-string/empty-label", nullptr},
        {"wide-ring/wide-80x256", nullptr},
        // The text up to its zero; the bytes after it are not carried.
        {"text-record-tail/padded-text", "000002000604"
                                         "2500060048656c6c6f00"
                                         "01000000"},
        // Row 8192 is stored as row 0, a range column 257 as its low 8 bits.
        {"coordinate-range/cell-row-8192", "000002000604"
                                           "0d000700ff000000000500"
                                           "01000000"},
        {"coordinate-range/range-row-8192", "000002000604"
                                            "47001900544f54414c00000000000000000000000000000003000000"
                                            "01"
                                            "01000000"},
        // Type 0x8041 is an "any other" record: its low byte comes back.
        {"negative-type/opaque-8041", "000002000604"
                                      "4100010001"
                                      "01000000"},
    };
    for (const Case& c : cases) {
        const Collected got = read(fileBytes(std::string(c.name) + ".expected.wrp"));
        ASSERT_EQ(got.outcome.status, ReadStatus::Ok) << c.name << ": " << got.outcome.reason;
        const Bytes want = c.readBack ? hex(c.readBack) : fileBytes(std::string(c.name) + ".rec");
        EXPECT_EQ(got.records, want) << c.name;
        EXPECT_FALSE(got.info.enciphered);
    }
}

TEST(WorksheetReader, DamagedFilesAreRefusedWithAReason)
{
    const Bytes good = fileBytes("empty-byte-string/one-cell-end.expected.wrp");
    ASSERT_EQ(read(good).outcome.status, ReadStatus::Ok);
    struct Case {
        const char* what;
        std::size_t at; // byte changed; SIZE_MAX: the file is cut to `keep` bytes
        Byte value;
        std::size_t keep;
        ReadStatus status;
        const char* reason;
    } cases[] = {
        {"no header", 0, 'X', 0, ReadStatus::Damaged, "no Z20 header"},
        {"option byte", 5, 'Q', 0, ReadStatus::Damaged, "option byte"},
        {"enciphered, no password", 6, 'Y', 0, ReadStatus::NeedsPassword, "password"},
        {"dictionary position", 27, 0x7F, 0, ReadStatus::Damaged, "section positions"},
        {"stream end", 60, 'x', 0, ReadStatus::Damaged, "record stream does not end"},
        {"dictionary end mark", 69, '?', 0, ReadStatus::Damaged, "end mark"},
        {"record code", 46, 0xE0, 0, ReadStatus::Damaged, "damaged record stream at bit 0 (record 1)"},
        {"unfinished", SIZE_MAX, 0, 100, ReadStatus::Damaged, "unfinished"},
        {"header only", SIZE_MAX, 0, 40, ReadStatus::Damaged, "no Z20 header"},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        if (c.at == SIZE_MAX)
            file.resize(c.keep);
        else
            file[c.at] = c.value;
        const Collected got = read(file);
        EXPECT_EQ(got.outcome.status, c.status) << c.what;
        EXPECT_NE(std::string(got.outcome.reason).find(c.reason), std::string::npos)
            << c.what << ": " << got.outcome.reason;
    }
    // Every cut before the end text's last byte is refused (the closing "! CR LF" carries
    // nothing); every flipped bit is read or refused, never as more records than the stream
    // could hold, and nothing is read outside the file (the sanitizer builds check that).
    for (std::size_t keep = 0; keep + 3 < good.size(); ++keep)
        EXPECT_NE(read(std::span<const Byte>(good).first(keep)).outcome.status, ReadStatus::Ok) << keep;
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        Bytes file = good;
        file[bit / 8] = static_cast<Byte>(file[bit / 8] ^ (0x80 >> (bit % 8)));
        EXPECT_LE(read(file).outcome.recordCount, 20u) << bit;
    }
}

TEST(WorksheetReader, TheReceiverCanStopTheReading)
{
    const Bytes file = fileBytes("wide-ring/wide-80x256.expected.wrp");
    int left = 3;
    auto stopAfterThree = [](void* context, const ReadRecord&) { return --*static_cast<int*>(context) > 0; };
    WorksheetInfo info;
    const ReadOutcome outcome = readWorksheet(file, {}, info, RecordSink{&left, stopAfterThree});
    EXPECT_EQ(outcome.status, ReadStatus::Stopped);
    EXPECT_EQ(outcome.recordCount, 3u);
}

TEST(WorksheetReader, TheCEntryHandsOverEveryRecord)
{
    const Bytes file = fileBytes("coordinate-range/range-row-8192.expected.wrp");
    std::vector<int> types;
    auto keepType = [](void* context, uint16_t type, const uint8_t*, uint16_t) {
        static_cast<std::vector<int>*>(context)->push_back(type);
        return 0;
    };
    WrpReadInfo info;
    EXPECT_EQ(wrp_read_worksheet(file.data(), file.size(), nullptr, 0, keepType, &types, &info), WRP_READ_OK);
    EXPECT_EQ(types, (std::vector<int>{0, 71, 1}));
    EXPECT_EQ(info.record_count, 3u);
    EXPECT_STREQ(info.reason, "");
    const Bytes cut(file.begin(), file.begin() + 60);
    EXPECT_EQ(wrp_read_worksheet(cut.data(), cut.size(), nullptr, 0, keepType, &types, &info),
              WRP_READ_DAMAGED);
    EXPECT_NE(std::string(info.reason), "");
}
