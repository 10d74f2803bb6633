// Allocation churn on both object heaps (the relocating one compacting as it goes) and the
// decoding of a 5458-entry resource directory, the most a resource file can hold.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/NonMovingHeap.h"
#include "common/RelocatingHeap.h"
#include "common/RscFormat.h"

namespace {

using namespace karsel::common;

// Fills the heap with 400 blocks, frees every other one, then asks for blocks too big for the
// holes, so the relocating heap must slide blocks together.
template <class Heap> void churn(benchmark::State& state)
{
    for (auto _ : state) {
        Heap heap(256 * 1024);
        std::vector<ObjHandle> blocks;
        for (int i = 0; i < 400; ++i) blocks.push_back(heap.Allocate(static_cast<std::uint16_t>(200 + i % 7 * 16)));
        for (std::size_t i = 0; i < blocks.size(); i += 2) heap.Free(blocks[i]);
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(heap.Allocate(500));
    }
}
BENCHMARK(churn<NonMovingHeap>)->Name("NonMovingHeap/churn");
BENCHMARK(churn<RelocatingHeap>)->Name("RelocatingHeap/churn");

void largestDirectory(benchmark::State& state)
{
    RscFileBuilder b(kMenuFileKind);
    const karsel::Bytes data{1, 2, 3};
    for (std::uint16_t i = 0; i < 5458; ++i) b.add(i, 9, data);
    const karsel::Bytes file = b.finish();
    for (auto _ : state) {
        const std::optional<RscImage> image = ParseRscFile(file, kMenuFileKind);
        benchmark::DoNotOptimize(FindRscEntry(image->entries, 5457, 9));
    }
}
BENCHMARK(largestDirectory);

}  // namespace
