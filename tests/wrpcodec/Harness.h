// Test harness for the compression engine: runs an engine over records into a file in memory
// and reads the result back with the worksheet reader.
#pragma once

#include "tools/mkrecords/Records.h"
#include "tools/wrpdump/Listing.h"
#include "wrpcodec/Engine.h"
#include "wrpcodec/MemoryDos_test.h"
#include "wrpcodec/RecordFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace karsel::wrp::testing {

struct Settings {
    Settings(std::uint16_t drop = 0, std::uint16_t form = 0, bool present = false, std::string pw = {})
        : dropEmpty(drop), formulaValues(form), passwordPresent(present), password(std::move(pw))
    {
    }
    std::uint16_t dropEmpty;
    std::uint16_t formulaValues;
    bool passwordPresent;
    std::string password; // given as is; the engine upper-cases it
};

struct EngineRun {
    MemoryFile file;
    WrpDosServices services{};
    std::unique_ptr<Engine> engine;
    Bytes passwordBlock;

    EngineRun() : services(file.services()), engine(std::make_unique<Engine>(&services)) {}

    Signal begin(const Settings& s)
    {
        passwordBlock.assign(1, static_cast<Byte>(s.password.size()));
        passwordBlock.insert(passwordBlock.end(), s.password.begin(), s.password.end());
        const WrpBeginBlock block{7,
                                  s.dropEmpty,
                                  s.formulaValues,
                                  0,
                                  static_cast<std::uint16_t>(s.passwordPresent ? 1 : 0),
                                  passwordBlock.data()};
        return engine->call(WRP_BEGIN_FILE, &block);
    }
    // Hands every record of a record file over; returns false when one failed.
    bool put(const Bytes& records)
    {
        const RecordFileCheck check = checkRecordFile(records);
        EXPECT_TRUE(check.ok) << check.fault << " at " << check.faultOffset;
        bool ok = true;
        for (std::size_t i = 0; i < check.count(); ++i)
            ok = engine->call(WRP_PUT_RECORD, check.record(i).data()) == Signal::Success && ok;
        return ok;
    }
    Signal end() { return engine->call(WRP_END_FILE, nullptr); }
};

// Compresses a record file completely and returns the file's bytes.
inline Bytes compress(const Bytes& records, const Settings& s = {})
{
    EngineRun run;
    EXPECT_EQ(run.begin(s), Signal::Success);
    EXPECT_TRUE(run.put(records));
    EXPECT_EQ(run.end(), Signal::Success);
    return run.file.bytes;
}

inline wrpdump::DecodedFile decode(const Bytes& file, std::string_view password = {})
{
    const auto result = wrpdump::readAll(file, asBytes(password));
    EXPECT_TRUE(result.ok()) << result.outcome.reason;
    return result.file;
}

// The record codes a worksheet was stored with.
inline std::string codesOf(const Bytes& records, const Settings& s = {})
{
    std::string codes;
    for (const auto& r : decode(compress(records, s), s.password).records)
        codes += static_cast<char>('0' + r.code);
    return codes;
}

} // namespace karsel::wrp::testing
