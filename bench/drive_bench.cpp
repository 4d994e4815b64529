// The drive on the largest track (examples/field, 100 x 100) and on a room of 10 x 10: the work
// that one step (a move, a crash or an undo, each with its new candidates, marks, lines and panel
// on the screen) costs, the ghost shown. DriveLong takes 1,000 and 1,000,000 steps on either
// track: a step must cost the same however many came before it. A scripted keyboard drives a long way round the field and back: from
// the start it takes at each step the first acceleration in a turning order that moves the car
// without finishing, crashes where none does, undoes where it cannot crash either, and at the
// end undoes every step.
//
// Counters: steps, the keys of one drive; per step, the time of one drive divided by its keys
// (the start of the drive, its first screen and candidates, included); DriveStart alone is the
// start without a key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "drive/drive.hpp"
#include "map/map_loader.hpp"
#include "platform/headless_mouse.hpp"

#ifndef GRIDRACE_SOURCE_DIR
#error "GRIDRACE_SOURCE_DIR: the repository, for the example track"
#endif

namespace {

using namespace gridrace;

// The program state with a track loaded and drawn, as the drive finds it: the squares sized to
// show the whole track and the panel.
struct Field {
    RaceState s{};
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};

    explicit Field(const char* path = GRIDRACE_SOURCE_DIR "/examples/field/mapa11.txt") {
        s.crashNext = 1;
        kernel.InitGraph(s.graphDriver, s.graphMode, "");
        Assign(s.textFile, path);
        Reset(s.textFile);
        LoadMap(s);
        MeasureMap(s);
        FindStart(s);
        s.cellSize = FitCellSize(s.rows, s.cols);
        DrawMap(s, kernel);
        Close(s.textFile);
    }
};

// A room of 10 x 10 cells, walls round it, the start in a corner and no finish: a drive there
// never ends.
const char* Room() {
    static const std::string path = [] {
        std::string bytes = "XXXXXXXXXX\r\n";
        for (int row = 2; row <= 9; ++row) {
            bytes += row == 2 ? "XS.......X\r\n" : "X........X\r\n";
        }
        bytes += "XXXXXXXXXX\r\n";
        const std::string name = "drive_bench_room.txt";
        std::FILE* out = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return name;
    }();
    return path.c_str();
}

// The keys of a drive of `steps` steps (an undo where the car can neither move nor crash), then
// undos back to the start, the ghost on all the while.
std::vector<Word> Wander(const RaceState& s, int steps) {
    std::vector<Word> keys{'g'};
    DriveModel drive(s);
    for (int i = 0; i < steps; ++i) {
        DriveCommand step{DriveAction::Crash, 0};
        for (int turn = 0; turn < TrialCount; ++turn) {
            const int trial = (i / 7 + turn) % TrialCount;
            const MoveOutcome& o = drive.Candidates()[static_cast<std::size_t>(trial)];
            if (o.kind == OutcomeKind::Move && !o.finish) {
                step = DriveCommand{DriveAction::Accelerate, trial};
                break;
            }
        }
        if (!drive.Apply(step)) {
            step = DriveCommand{DriveAction::Undo, 0};
            drive.Apply(step);
        }
        keys.push_back(KeyOf(step));
    }
    keys.insert(keys.end(), drive.Steps().size(), KeyBackspace);
    keys.push_back('g');
    return keys;
}

void Drive(benchmark::State& state, int steps, Field& field) {
    std::optional<ExactRoute> exact = FindExactRoute(field.s);
    const std::vector<Word> keys = Wander(field.s, steps);
    DriveReports reports{[](const std::string&) {}, [](const std::string&) {}};
    for (auto _ : state) {
        ScriptedKeyboard keyboard(keys);
        UntilKeysReadMouse mouse(keyboard);
        Platform platform{field.kernel, mouse, keyboard};
        DriveLoop(field.s, platform, exact ? &*exact : nullptr, reports);
    }
    const double n = static_cast<double>(keys.size());
    state.counters["steps"] = n;
    state.counters["per step"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

void DriveStart(benchmark::State& state) {
    Field field;
    Drive(state, 0, field);
}
BENCHMARK(DriveStart)->Unit(benchmark::kMicrosecond);

void DriveSteps(benchmark::State& state) {
    Field field;
    Drive(state, static_cast<int>(state.range(0)), field);
}
BENCHMARK(DriveSteps)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// range(0): the steps; range(1): 0 the room of 10 x 10, 1 the field of 100 x 100.
void DriveLong(benchmark::State& state) {
    Field field(state.range(1) == 0 ? Room() : GRIDRACE_SOURCE_DIR "/examples/field/mapa11.txt");
    Drive(state, static_cast<int>(state.range(0)), field);
}
BENCHMARK(DriveLong)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
