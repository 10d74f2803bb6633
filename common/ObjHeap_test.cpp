// Both object heaps behind their one interface, dynamic objects on each, and what only one
// of them does: the 2000-handle table and Storage's block layout; compaction, locking and
// purging in the relocating heap.
#include "common/ObjHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "base/Bytes.h"
#include "common/DynObjUtils.h"
#include "common/Halt.h"
#include "common/NonMovingHeap.h"
#include "common/RelocatingHeap.h"

namespace karsel::common {
namespace {

using HeapMaker = std::function<std::unique_ptr<ObjHeap>()>;

struct HeapKind {
    const char* name;
    HeapMaker make;
};
void PrintTo(const HeapKind& kind, std::ostream* os) { *os << kind.name; }

class EitherHeap : public ::testing::TestWithParam<HeapKind> {
protected:
    void SetUp() override
    {
        heap_ = GetParam().make();
        previous_ = &SelectHeap(*heap_);
    }
    void TearDown() override { SelectHeap(*previous_); }
    ObjHeap& heap() { return *heap_; }

private:
    std::unique_ptr<ObjHeap> heap_;
    ObjHeap* previous_ = nullptr;
};

void fill(ObjHeap& heap, ObjHandle h, std::uint8_t seed, std::size_t n)
{
    std::uint8_t* p = heap.Deref(h);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(seed + i);
}

bool holds(ObjHeap& heap, ObjHandle h, std::uint8_t seed, std::size_t n)
{
    const std::uint8_t* p = heap.Deref(h);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != static_cast<std::uint8_t>(seed + i)) return false;
    return true;
}

TEST_P(EitherHeap, AllocateFreeAndReallocateKeepBytesAndHandle)
{
    ObjHandle a = heap().Allocate(40);
    ObjHandle b = heap().Allocate(7);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(heap().SizeOf(b), 7);
    fill(heap(), a, 1, 40);
    fill(heap(), b, 100, 7);

    const ObjHandle before = a;
    ASSERT_TRUE(heap().Reallocate(a, 3000));
    EXPECT_EQ(a, before);
    EXPECT_EQ(heap().SizeOf(a), 3000);
    EXPECT_TRUE(holds(heap(), a, 1, 40));
    EXPECT_TRUE(holds(heap(), b, 100, 7));
    ASSERT_TRUE(heap().Reallocate(a, 10));
    EXPECT_EQ(a, before);
    EXPECT_TRUE(holds(heap(), a, 1, 10));

    heap().Free(a);
    EXPECT_EQ(a, 0);
    heap().Free(a);  // a variable holding 0: nothing happens
    EXPECT_EQ(a, 0);
    EXPECT_EQ(heap().Deref(0), nullptr);
    EXPECT_EQ(heap().SizeOf(0), 0);
    EXPECT_TRUE(holds(heap(), b, 100, 7));
}

TEST_P(EitherHeap, AvailableAndElementSpace)
{
    EXPECT_TRUE(heap().Available(1000));
    EXPECT_TRUE(heap().Available(65530));
    EXPECT_FALSE(heap().Available(65531));
    EXPECT_EQ(ElementSpace(5, 3), 20);
    EXPECT_EQ(ElementSpace(5, 1), 5);
    EXPECT_EQ(ElementSpace(0x8000, 2), 0);  // a 16-bit product
}

TEST_P(EitherHeap, DynamicObjects)
{
    ObjHandle h = NewDynObj(3, 1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(DynObjHeaderSize(h), 4);
    EXPECT_EQ(DynObjElementSize(h), 1);
    EXPECT_EQ(DynObjCount(h), 0);
    EXPECT_EQ(heap().SizeOf(h), 10);

    ObjHandle d = NewDynObj(24, 12);
    ASSERT_TRUE(ResizeDynObj(d, 5));
    std::memcpy(DynObjHeader(d), "header-bytes-of-24-bytes", 24);
    for (int i = 0; i < 5 * 12; ++i) DynObjElements(d)[i] = static_cast<std::uint8_t>(i);
    const ObjHandle same = d;
    ASSERT_TRUE(ResizeDynObj(d, 2));
    EXPECT_EQ(d, same);
    EXPECT_EQ(DynObjCount(d), 2);
    EXPECT_EQ(heap().SizeOf(d), 6 + 24 + 2 * 12);
    EXPECT_EQ(std::memcmp(DynObjHeader(d), "header-bytes-of-24-bytes", 24), 0);
    for (int i = 0; i < 2 * 12; ++i) EXPECT_EQ(DynObjElements(d)[i], i);

    // 6 + 24 + 5458 × 12 still fits 16 bits; one more entry would wrap the size.
    ASSERT_TRUE(ResizeDynObj(d, 5458));
    EXPECT_FALSE(ResizeDynObj(d, 5459));
    EXPECT_EQ(DynObjCount(d), 5458);

    EXPECT_EQ(DynObjHeader(0), nullptr);
    EXPECT_EQ(DynObjElements(0), nullptr);
    EXPECT_EQ(DynObjCount(0), 0);
    ObjHandle none = 0;
    EXPECT_FALSE(ResizeDynObj(none, 1));
}

TEST_P(EitherHeap, HeapOverflowStopsTheProgram)
{
    EXPECT_EXIT(
        {
            for (int i = 0; i < 100; ++i) (void)heap().Allocate(60000);
        },
        ::testing::ExitedWithCode(kHaltExitStatus), "^Heap overflow\n$");
}

INSTANTIATE_TEST_SUITE_P(Heaps, EitherHeap,
                         ::testing::Values(HeapKind{"NonMoving", [] { return std::make_unique<NonMovingHeap>(); }},
                                           HeapKind{"Relocating",
                                                    [] { return std::make_unique<RelocatingHeap>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NonMovingHeap, TwoThousandHandlesLowestFreeFirst)
{
    NonMovingHeap heap;
    for (int i = 1; i <= 2000; ++i) ASSERT_EQ(heap.Allocate(2), i);
    EXPECT_EQ(heap.Allocate(2), 0);
    ObjHandle h = 7;
    heap.Free(h);
    ObjHandle g = 1200;
    heap.Free(g);
    EXPECT_EQ(heap.Allocate(2), 7);
    EXPECT_EQ(heap.Allocate(0), 1200);  // even an empty block takes its handle
    EXPECT_NE(heap.Deref(1200), nullptr);
    EXPECT_EQ(heap.Allocate(2), 0);
}

TEST(NonMovingHeap, PurgingIsNotOffered)
{
    NonMovingHeap heap;
    const ObjHandle h = heap.Allocate(4);
    EXPECT_EXIT(heap.MakePurgeable(h), ::testing::ExitedWithCode(kHaltExitStatus), "^Program HALTed\n$");
}

TEST(Storage, BlockLayoutCutsGrowthAndMerging)
{
    Storage s(64 * 1024);
    std::uint8_t* a = nullptr;
    s.Allocate(a, 11);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(s.heapSize(), 4096u);  // grows by at least 4 KB
    EXPECT_EQ(loadLE16(a - 4), 16);  // 11 rounded up to 12, plus the 4-byte header
    EXPECT_EQ(loadLE16(a - 2), 0);
    std::uint8_t* b = nullptr;
    s.Allocate(b, 100);
    EXPECT_EQ(b + 100, a - 4);  // blocks are cut from the end of the free block, so b is in front
    std::uint8_t* c = nullptr;
    s.Allocate(c, 0);
    EXPECT_EQ(c, nullptr);

    s.Deallocate(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(loadLE16(b + 100) & 1, 1);  // a's size word now marks a free block
    s.Deallocate(b);
    EXPECT_EQ(s.freeCount(), 3u);
    std::uint8_t* big = nullptr;
    s.Allocate(big, 4000);  // fits only once the three free neighbours are merged
    EXPECT_EQ(s.heapSize(), 4096u);
    std::uint8_t* null = nullptr;
    s.Deallocate(null);
}

TEST(Storage, LargeGrowthAndFreeingTwice)
{
    Storage s(200 * 1024);
    std::uint8_t* a = nullptr;
    s.Allocate(a, 65534);
    EXPECT_EQ(loadLE16(a - 4), 65538 & 0xFFFF);
    EXPECT_EQ(loadLE16(a - 2), 1);  // the high word of a block of 64 KB or more
    EXPECT_EQ(s.heapSize(), 65536u + 16);
    EXPECT_TRUE(s.Available(65530));
    std::uint8_t* copy = a;
    s.Deallocate(a);
    EXPECT_EXIT(s.Deallocate(copy), ::testing::ExitedWithCode(kHaltExitStatus), "^Program HALTed\n$");
}

TEST(Storage, AvailableNearTheEndOfMemory)
{
    Storage s(8192);
    EXPECT_TRUE(s.Available(7000));  // 7004 + 256 is still below 8192
    EXPECT_FALSE(s.Available(8000));
    std::uint8_t* a = nullptr;
    s.Allocate(a, 100);  // takes the first 4 KB
    EXPECT_TRUE(s.Available(3900));   // the free block holds it
    EXPECT_FALSE(s.Available(4000));  // neither the free block nor the last 4 KB with room to spare
}

TEST(RelocatingHeap, CompactionSlidesUnlockedBlocksAndKeepsLockedOnes)
{
    RelocatingHeap heap(4000);
    ObjHandle a = heap.Allocate(1000);
    const ObjHandle b = heap.Allocate(1000);
    const ObjHandle c = heap.Allocate(1000);
    fill(heap, b, 10, 1000);
    fill(heap, c, 20, 1000);
    const std::uint8_t* bBefore = heap.Deref(b);
    const std::uint8_t* cBefore = heap.Deref(c);
    heap.Free(a);
    // 1508 bytes fit nowhere and the top has too little room until b and c slide down.
    const ObjHandle d = heap.Allocate(1500);
    ASSERT_NE(d, 0);
    EXPECT_EQ(heap.compactions(), 1);
    EXPECT_NE(heap.Deref(b), bBefore);
    EXPECT_NE(heap.Deref(c), cBefore);
    EXPECT_TRUE(holds(heap, b, 10, 1000));
    EXPECT_TRUE(holds(heap, c, 20, 1000));
}

TEST(RelocatingHeap, LockedBlockStaysWhileOthersMove)
{
    RelocatingHeap heap(5000);
    ObjHandle a = heap.Allocate(1000);
    const ObjHandle b = heap.Allocate(1000);
    const ObjHandle c = heap.Allocate(1000);
    fill(heap, c, 30, 1000);
    heap.Lock(c);
    const std::uint8_t* cBefore = heap.Deref(c);
    const std::uint8_t* bBefore = heap.Deref(b);
    heap.Free(a);
    ASSERT_NE(heap.Allocate(1900), 0);
    EXPECT_EQ(heap.compactions(), 1);
    EXPECT_EQ(heap.Deref(c), cBefore);
    EXPECT_NE(heap.Deref(b), bBefore);
    EXPECT_TRUE(holds(heap, c, 30, 1000));
    EXPECT_TRUE(heap.Available(1000));  // the 1008-byte gap in front of the locked block
    EXPECT_FALSE(heap.Available(1030));
    heap.Unlock(c);
    EXPECT_TRUE(heap.Available(1030));  // unlocked, c could slide down and join the gaps
}

TEST(RelocatingHeap, CompactsOnlyAfterAFreeOrUnlock)
{
    RelocatingHeap heap(128 * 1024);
    ObjHandle a = heap.Allocate(100);
    (void)heap.Allocate(100);
    (void)heap.Allocate(30000);  // nothing was freed: the heap just grows
    EXPECT_EQ(heap.compactions(), 0);
    heap.Free(a);
    (void)heap.Allocate(40000);  // the 108-byte hole is no use: compaction runs once
    EXPECT_EQ(heap.compactions(), 1);
    (void)heap.Allocate(20000);  // nothing freed since the last compaction
    EXPECT_EQ(heap.compactions(), 1);
}

TEST(RelocatingHeap, PurgeableBlocksGoBeforeTheHeapOverflows)
{
    RelocatingHeap heap(4000);
    const ObjHandle cache = heap.Allocate(1500);
    heap.MakePurgeable(cache);
    const ObjHandle keep = heap.Allocate(1500);
    fill(heap, keep, 40, 1500);
    EXPECT_FALSE(heap.IsPurged(cache));
    EXPECT_TRUE(heap.Available(1500));
    const ObjHandle more = heap.Allocate(1500);
    ASSERT_NE(more, 0);
    EXPECT_TRUE(heap.IsPurged(cache));
    EXPECT_EQ(heap.Deref(cache), nullptr);
    EXPECT_TRUE(holds(heap, keep, 40, 1500));
    ObjHandle gone = cache;
    ASSERT_TRUE(heap.Reallocate(gone, 10));  // a purged block can be given bytes again
    EXPECT_EQ(gone, cache);
    EXPECT_FALSE(heap.IsPurged(cache));
}

TEST(RelocatingHeap, ReallocateMovesOrFailsCleanly)
{
    RelocatingHeap heap(6000);
    ObjHandle a = heap.Allocate(1000);
    const ObjHandle b = heap.Allocate(1000);
    fill(heap, a, 50, 1000);
    fill(heap, b, 60, 1000);
    const std::uint8_t* aBefore = heap.Deref(a);
    ASSERT_TRUE(heap.Reallocate(a, 3000));  // b is in the way: a moves to the top
    EXPECT_NE(heap.Deref(a), aBefore);
    EXPECT_TRUE(holds(heap, a, 50, 1000));
    EXPECT_FALSE(heap.Reallocate(a, 6000));  // more than the whole memory
    EXPECT_EQ(heap.SizeOf(a), 3000);
    EXPECT_TRUE(holds(heap, a, 50, 1000));
    EXPECT_TRUE(holds(heap, b, 60, 1000));
}

TEST(RelocatingHeap, FreeingTwiceHalts)
{
    RelocatingHeap heap;
    ObjHandle h = heap.Allocate(10);
    ObjHandle copy = h;
    heap.Free(h);
    EXPECT_EXIT(heap.Free(copy), ::testing::ExitedWithCode(kHaltExitStatus), "^Program HALTed\n$");
}

}  // namespace
}  // namespace karsel::common
