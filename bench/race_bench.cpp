// The race's computer drivers: the exact driver's turn on the largest track with four computer
// cars, and long races of four computers, in time and in memory.
//
// ExactTurn/K: examples/field (100 x 100), four exact cars, K turns played; then the turn of the
// car whose turn it is, timed again and again: the exact search from its state with the other
// cars' cells as walls, and the option it picks. Counters: car (1 to 4), route (its moves, 0
// when it has none: the search reaches every state it can first).
//
// RaceTurns/T: examples/alley (12 x 40, no finish that can be reached), the drivers novice, good,
// novice, good, until every car has taken T turns (10,000: the turn limit). Each car searches at
// every turn and never finds a route. Counters: turns (of all cars), per turn, and the bytes held
// once the race is over beyond those held before it, per turn and in all, which are the steps
// the cars keep (a move and a cell each) and the option lists: nothing else grows.
//
// RaceLoop: the same race of 10,000 turns a car as the program runs it headless, with the screen
// updated after every step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "counted_allocation.hpp"
#include "display/display.hpp"
#include "map/map_loader.hpp"
#include "platform/headless_mouse.hpp"
#include "race/race.hpp"

#ifndef GRIDRACE_SOURCE_DIR
#error "GRIDRACE_SOURCE_DIR: the repository, for the example tracks"
#endif

namespace {

using namespace gridrace;

// The program state with an example loaded and drawn, as the race finds it.
struct Example {
    RaceState s{};
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};

    explicit Example(const std::string& name) {
        s.crashNext = 1;
        kernel.InitGraph(s.graphDriver, s.graphMode, "");
        Assign(s.textFile, std::string(GRIDRACE_SOURCE_DIR "/examples/") + name + "/mapa11.txt");
        Reset(s.textFile);
        LoadMap(s);
        MeasureMap(s);
        FindStart(s);
        DrawMap(s, kernel);
        Close(s.textFile);
    }
};

void ExactTurn(benchmark::State& state) {
    static Example* field = new Example("field");
    const std::vector<RaceDriver> drivers(4, RaceDriver::Exact);
    RaceModel race(field->s, drivers, 1);
    for (long k = 0; k < state.range(0) && !race.Over(); ++k) {
        race.Take(race.ComputerChoice());
    }
    if (race.Over()) {
        state.SkipWithError("the race is over");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(race.ComputerChoice());
    }
    const RaceModel::Car& car = race.Cars()[race.Current()];
    const std::optional<ExactRoute> route = FindExactRoute(field->s, car.state, race.Blocked());
    state.counters["car"] = static_cast<double>(race.Current() + 1);
    state.counters["route"] = route ? static_cast<double>(route->moves.size()) : 0.0;
}
BENCHMARK(ExactTurn)->Arg(0)->Arg(1)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond);

const std::vector<RaceDriver> kComputers = {RaceDriver::Novice, RaceDriver::Good,
                                            RaceDriver::Novice, RaceDriver::Good};

void RaceTurns(benchmark::State& state) {
    static Example* alley = new Example("alley");
    const long turns = state.range(0);
    // The search's working memory is made once and kept: made here before counting.
    FindExactRoute(alley->s);
    double taken = 0, grown = 0;
    for (auto _ : state) {
        const std::size_t before = bench::HeldBytes();
        RaceModel race(alley->s, kComputers, 1);
        long all = 0;
        while (!race.Over() && all < turns * static_cast<long>(kComputers.size())) {
            race.Take(race.ComputerChoice());
            ++all;
        }
        taken = static_cast<double>(all);
        grown = static_cast<double>(bench::HeldBytes() - before);
    }
    state.counters["turns"] = taken;
    state.counters["per turn"] = benchmark::Counter(
        taken, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = grown;
    state.counters["bytes per turn"] = grown / taken;
}
BENCHMARK(RaceTurns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void RaceLoopAlley(benchmark::State& state) {
    static Example* alley = new Example("alley");
    RaceReports reports{[](const std::string&) {}, [](const std::string&) {}};
    long turns = 0;
    std::size_t peak = 0;
    FindExactRoute(alley->s);
    for (auto _ : state) {
        ScriptedKeyboard keyboard({});
        UntilKeysReadMouse mouse(keyboard);
        Platform platform{alley->kernel, mouse, keyboard};
        const std::size_t before = bench::HeldBytes();
        bench::ResetPeak();
        RaceLoop(alley->s, platform, kComputers, 1, reports);
        peak = bench::PeakBytes() - before;
        turns = ComputerTurnLimit * static_cast<long>(kComputers.size());
    }
    state.counters["turns"] = static_cast<double>(turns);
    state.counters["per turn"] = benchmark::Counter(
        static_cast<double>(turns),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak bytes"] = static_cast<double>(peak);
}
BENCHMARK(RaceLoopAlley)->Unit(benchmark::kMillisecond);

}  // namespace
