// The frame work of a watched run on a 100 x 100 track: one frame of a round (or a move count)
// that admitted `cells` cells, after a round that admitted as many: the last round's marks turn
// to the earlier colour and this round's are drawn, on a view that shows nothing. The frames of
// the busiest round a 100 x 100 track can have mark all 9604 cells inside its border.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"
#include "platform/watch_view.hpp"
#include "watch/watch.hpp"

namespace gridrace {
namespace {

void BM_WatchFrame(benchmark::State& state) {
    auto s = std::make_unique<RaceState>();
    s->rows = 100;
    s->cols = 100;
    s->cellSize = ScreenSpan / s->cols;
    s->start = GridPos{2, 2};
    HeadlessAdapter adapter;
    GraphicsKernel kernel(&adapter);
    kernel.InitGraph(s->graphDriver, s->graphMode, "");
    UnseenView view;
    std::vector<GridPos> cells;
    for (Int16 r = 2; r < 100 && static_cast<long>(cells.size()) < state.range(0); ++r) {
        for (Int16 c = 2; c < 100 && static_cast<long>(cells.size()) < state.range(0); ++c) {
            cells.push_back(GridPos{r, c});
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        SearchWatch watch(*s, kernel, view, nullptr);
        watch.MapDrawn();
        watch.RoundEnded(1, cells, {});
        state.ResumeTiming();
        watch.RoundEnded(2, cells, {});
    }
    state.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_WatchFrame)->Arg(100)->Arg(1000)->Arg(9604)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gridrace
