// Drawing the map: pixels per second (every pixel of every square, also those that fall outside
// the screen), and the time against memset of as many bytes as there are pixels, measured side by
// side in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "display/display.hpp"

namespace {

using namespace gridrace;
using Clock = std::chrono::steady_clock;

// A map with walls round the edge and open track of both kinds inside, measured as the loader
// would.
void SetTrack(RaceState& s, Int16 rows, Int16 cols) {
    for (Int16 r = 1; r <= rows; ++r) {
        for (Int16 c = 1; c <= cols; ++c) {
            const bool edge = r == 1 || c == 1 || r == rows || c == cols;
            s.map.At(r, c, "bench map") = edge          ? WallChar
                                          : (r + c) % 2 ? TrackChar
                                                        : SecondTrackChar;
        }
    }
    s.rows = rows;
    s.cols = cols;
    s.cellSize = static_cast<Int16>(ScreenSpan / cols);
}

void DrawMapBench(benchmark::State& state, Int16 rows, Int16 cols, long pixelCalls) {
    auto s = std::make_unique<RaceState>();
    HeadlessAdapter adapter;
    auto kernel = std::make_unique<GraphicsKernel>(&adapter);
    kernel->InitGraph(s->graphDriver, s->graphMode, "");
    SetTrack(*s, rows, cols);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(pixelCalls));

    Clock::duration drawing{}, filling{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            DrawMap(*s, *kernel);
        } catch (const RunTimeError&) {
            // the one-column map ends with the overflow stop in row 69
        }
        const auto t1 = Clock::now();
        std::memset(bytes.data(), s->colour, bytes.size());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        drawing += t1 - t0;
        filling += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(kernel->GetScreen().pixels[1][1]);
    const double drawSeconds = std::chrono::duration<double>(drawing).count();
    const double calls = static_cast<double>(pixelCalls) * static_cast<double>(state.iterations());
    state.counters["pixels/s"] = benchmark::Counter(calls / drawSeconds);
    state.counters["x_memset"] =
        benchmark::Counter(drawSeconds / std::chrono::duration<double>(filling).count());
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixelCalls));
}

// 400 squares of 25 x 25 pixels.
void BM_DrawMap20x20(benchmark::State& state) {
    DrawMapBench(state, 20, 20, 400L * 25 * 25);
}

// 10,000 squares of 5 x 5 pixels.
void BM_DrawMap100x100(benchmark::State& state) {
    DrawMapBench(state, 100, 100, 10000L * 5 * 5);
}

// One column of 100 rows, squares of 481 x 481: 68 whole squares, then row 69 stops with the
// overflow after the 59 pixels of its first pixel column whose row is 32767 or less
// (32640 + 69 .. 32640 + 127).
void BM_DrawMapOneColumn(benchmark::State& state) {
    DrawMapBench(state, 100, 1, 68L * 481 * 481 + 59);
}

BENCHMARK(BM_DrawMap20x20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMap100x100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMapOneColumn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
