// Fuzz target: record files as wrpsave reads them (whole and in pieces), and the engine coding
// whatever the check lets through (into a file in memory), read back by the worksheet reader;
// with the label texts coded ahead, as wrpsave codes them, the file must be the same.
// The first byte chooses the settings and the piece size.
#include "tools/wrpdump/Listing.h"
#include "wrpcodec/Engine.h"
#include "wrpcodec/MemoryDos_test.h"
#include "wrpcodec/RecordFile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace karsel;
using namespace karsel::wrp;

namespace {
// The file checked as it arrives in pieces of `pieceSize` bytes, as wrpsave reads it, must get
// the whole file's verdict.
void checkInPieces(std::span<const Byte> file, std::size_t pieceSize, const RecordFileCheck& whole)
{
    std::size_t done = 0, arrived = 0;
    for (;;) {
        arrived = std::min(file.size(), arrived + pieceSize);
        const bool atEnd = arrived == file.size();
        const RecordRun run = checkRecords(file.subspan(done, arrived - done), done, atEnd);
        if (!run.ok) {
            if (whole.ok || run.faultOffset != whole.faultOffset || whole.fault != run.fault)
                std::abort();
            return;
        }
        done += run.whole;
        if (atEnd) {
            if (!whole.ok || done != file.size())
                std::abort();
            return;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Byte settings = data[0];
    const std::span<const Byte> records(data + 1, size - 1);
    const RecordFileCheck check = checkRecordFile(records);
    checkInPieces(records, 1 + settings % 61, check);
    if (!check.ok)
        return 0;
    static const Byte password[] = {3, 'k', 'e', 'y'};
    const WrpBeginBlock block{
        1, static_cast<std::uint16_t>(settings & 1),        static_cast<std::uint16_t>((settings >> 1) & 3),
        0, static_cast<std::uint16_t>((settings >> 3) & 1), password};
    const auto code = [&](std::span<const Byte> texts) {
        testing::MemoryFile out;
        const WrpDosServices services = out.services();
        auto engine = std::make_unique<Engine>(&services);
        if (engine->beginFile(block) != Signal::Success)
            std::abort();
        engine->useCodedTexts(texts);
        for (std::size_t i = 0; i < check.count(); ++i)
            if (engine->putRecord(check.record(i)) != Signal::Success)
                std::abort();
        if (engine->endFile() != Signal::Success)
            std::abort();
        return out;
    };
    const testing::MemoryFile file = code({});
    Bytes texts(records.size() + 8); // the engine reads 8 bytes past the entries
    const std::size_t coded = codeLabelTexts(records, std::span<Byte>(texts).first(records.size()));
    if (code(std::span<const Byte>(texts).first(coded)).bytes != file.bytes)
        std::abort();
    // What the engine writes, the reader reads, whenever the format carries every record whole.
    const auto back = wrpdump::readAll(file.bytes, std::span<const Byte>(password + 1, 3));
    bool whole = true;
    for (std::size_t i = 0; i < check.count() && whole; ++i) {
        const std::span<const Byte> r = check.record(i);
        whole = notCarriedWhole(loadLE16(r.data()), r.subspan(4)) == nullptr;
    }
    if (whole && (!back.ok() || back.file.records.size() > check.count()))
        std::abort();
    return 0;
}
