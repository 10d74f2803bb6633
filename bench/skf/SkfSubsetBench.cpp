// Subset run timings: an ASCII set over a 400-character font (two passes, the font ends under
// 64 KB), and the whole of a font of about 1 MB with many constraints (one pass), plus the
// consistency check that header completion runs.
#include "fontinst/scalable/SkfCheck.h"
#include "fontinst/scalable/SkfSubset.h"
#include "tools/mkskf/SkfDescription.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace karsel;
using namespace karsel::scalable;

namespace {

// count characters with ids 1000.., each with zones on the X constraints and an outline.
Bytes font(int count, int constraints, int outlineBytes)
{
    std::string d = "first 0\n";
    for (int n = 2; n < constraints + 2; ++n)
        d += "xconstraint flags=0x0a parent=" + std::to_string(n == 2 ? 1 : n - 1) + "\n";
    const std::string outline(2 * static_cast<std::size_t>(outlineBytes), 'a');
    for (int i = 0; i < count; ++i)
        d += "char " + std::to_string(i) + " id=" + std::to_string(1000 + i) +
             " width=500 x=0,10,20,30 zones=1:" + std::to_string(2 + i % constraints) +
             ",2:" + std::to_string(2 + (i * 7) % constraints) +
             ",3:" + std::to_string(2 + (i * 13) % constraints) + " outline=" + outline + "\n";
    return mkskf::buildFont(d).font;
}

fontinst::CharSet identity(int first, int count, int firstId)
{
    fontinst::CharSet s;
    s.firstCode = static_cast<std::uint16_t>(first);
    for (int i = 0; i < count; ++i)
        s.ids.push_back(static_cast<std::int16_t>(firstId + i));
    return s;
}

void runSubset(benchmark::State& state, const Bytes& source, const fontinst::CharSet& set)
{
    std::size_t out = 0;
    for (auto _ : state) {
        const SubsetOutcome o = subsetFont(source, set, {true, true}, FontDate{});
        if (o.result != kSubsetOk)
            state.SkipWithError("subset failed");
        out = o.font.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
    state.counters["subset_bytes"] = static_cast<double>(out);
}

void BM_AsciiOver400(benchmark::State& state)
{
    static const Bytes source = font(400, 50, 60);
    runSubset(state, source, identity(32, 95, 1032));
}
BENCHMARK(BM_AsciiOver400);

void BM_WholeLargeFont(benchmark::State& state)
{
    static const Bytes source = font(2000, 2000, 480);
    runSubset(state, source, identity(0, 2000, 1000));
}
BENCHMARK(BM_WholeLargeFont);

void BM_CheckLargeFont(benchmark::State& state)
{
    static const Bytes source = font(2000, 2000, 480);
    for (auto _ : state)
        benchmark::DoNotOptimize(checkFont(source).what);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CheckLargeFont);

} // namespace

BENCHMARK_MAIN();
