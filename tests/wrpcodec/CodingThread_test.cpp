// The coding thread's hand-overs: windows coded in order, the chunks their coding filled given
// back by window, and a stop that leaves the later windows uncoded.
#include "wrpcodec/CodingThread.h"

#include <gtest/gtest.h>

#include <vector>

using namespace karsel;
using namespace karsel::wrp;

namespace {

// Each window is one byte: its value is how many chunks its coding fills.
struct Fixture {
    CodingThread coder;
    std::vector<Byte> windows{1, 0, 2, 0, 0, 3, 1};
    std::vector<std::size_t> coded; // the windows' first offsets, as the thread saw them

    void start()
    {
        ASSERT_TRUE(coder.start([this](const CodingWindow& w) {
            const std::size_t offset = w.offset;
            coded.push_back(offset);
            for (Byte i = 0; i < w.records[0]; ++i) {
                Bytes chunk(3, static_cast<Byte>(offset * 10 + i));
                coder.handOver(chunk, offset, i);
                EXPECT_TRUE(chunk.empty());
            }
        }));
    }
};

TEST(CodingThread, ChunksComeBackWithTheWindowsThatFilledThem)
{
    Fixture f;
    f.start();
    std::vector<std::size_t> windowsOfChunks;
    const auto take = [&](std::vector<CodedChunk> chunks) {
        for (CodedChunk& c : chunks) {
            EXPECT_EQ(c.bytes, Bytes(3, static_cast<Byte>(c.window * 10 + c.offset)));
            EXPECT_EQ(c.record, c.window);
            windowsOfChunks.push_back(c.window);
            f.coder.giveBack(std::move(c.bytes));
        }
    };
    for (std::size_t w = 0; w < f.windows.size(); ++w) {
        f.coder.give({std::span<const Byte>(&f.windows[w], 1), w, {}});
        if (w >= 2) {
            std::vector<CodedChunk> done = f.coder.codedUpTo(w - 2);
            for (const CodedChunk& c : done)
                EXPECT_LE(c.window, w - 2);
            take(std::move(done));
        }
    }
    take(f.coder.finish());
    EXPECT_EQ(f.coded, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(windowsOfChunks, (std::vector<std::size_t>{0, 2, 2, 5, 5, 5, 6}));
}

TEST(CodingThread, AStopLeavesTheLaterWindowsUncoded)
{
    Fixture f;
    f.start();
    f.coder.give({std::span<const Byte>(&f.windows[0], 1), 0, {}});
    EXPECT_EQ(f.coder.codedUpTo(0).size(), 1u);
    f.coder.requestStop();
    for (std::size_t w = 1; w < f.windows.size(); ++w)
        f.coder.give({std::span<const Byte>(&f.windows[w], 1), w, {}});
    EXPECT_TRUE(f.coder.finish().empty());
    EXPECT_EQ(f.coded, (std::vector<std::size_t>{0}));
}

} // namespace
