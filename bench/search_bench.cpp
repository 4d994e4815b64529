// The search rounds on generated tracks of up to 100 x 100 cells: open fields, winding corridors
// and mazes. Each run searches from a freshly seeded state to the end of the search.
//
// Counters: rounds, the rounds of one search; expanded, the cells expanded in one search;
// visits/s and expansions/s, the positions scanned (every position of the map, every round) and
// the cells expanded per second of search.
//
// The exact route search on 100 x 100 tracks, the same ones and those where the search gives up,
// and on the track files of a folder, each beside the search it replaced and the plainest one.
// Counters: moves, the exact route's length (0: no route); peak MB, the most heap memory that
// one search held at a time, counted by the allocation functions below (the program's search
// keeps its memory from one call to the next, so only its first call shows it); search, how the
// search rounds end on the track (0 a finish expanded, 1 a round that changes nothing, 2 the
// crash log full, 3 the step limit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/halt.hpp"
#include "counted_allocation.hpp"
#include "exact_route_bitset.hpp"
#include "exact_route_by_state.hpp"
#include "search/exact_route.hpp"
#include "search/exact_route_engines.hpp"
#include "search/plain/plain_route.hpp"
#include "search/search.hpp"

namespace gridrace {
namespace {

using Track = std::vector<std::string>;

// A square track of n x n cells: walls all round, open inside.
Track WalledSquare(int n) {
    Track t(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(n), WallChar));
    for (int r = 1; r < n - 1; ++r) {
        for (int c = 1; c < n - 1; ++c) {
            t[r][c] = TrackChar;
        }
    }
    return t;
}

// Open inside; the start near one corner and a finish line across the other half of the far
// side. Downhill the start is at the top, so the search runs with the row-major scan and a cell
// admitted ahead is expanded in the same round; uphill it runs against the scan.
Track OpenField(int n, bool downhill) {
    Track t = WalledSquare(n);
    const int startRow = downhill ? 1 : n - 2, finishRow = downhill ? n - 2 : 1;
    t[startRow][1] = StartChar;
    for (int c = n / 2; c < n - 1; ++c) {
        t[finishRow][c] = FinishChar;
    }
    return t;
}

// Horizontal corridors `width` cells wide, joined at alternate ends: one long winding way from
// the start at the top left to a finish line across the last corridor.
Track Corridors(int n, int width) {
    Track t = WalledSquare(n);
    bool gapRight = true;
    int r = 1 + width;
    for (; r < n - 1 - width; r += width + 1) {
        for (int c = 1; c < n - 1; ++c) {
            t[r][c] = WallChar;
        }
        for (int g = 0; g < width; ++g) {
            t[r][gapRight ? n - 2 - g : 1 + g] = TrackChar;
        }
        gapRight = !gapRight;
    }
    t[1][1] = StartChar;
    for (int row = r - width; row < n - 1; ++row) {
        t[row][gapRight ? n - 2 : 1] = FinishChar;
    }
    return t;
}

// A maze of square rooms `room` cells wide with one-cell walls between them, carved by a
// depth-first walk from the top left room with a fixed pseudo-random sequence; the start in the
// top left room, a finish line across the bottom of the bottom right one.
Track Maze(int n, int room) {
    const int rooms = (n - 1) / (room + 1);
    Track t(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(n), WallChar));
    auto open = [&](int r0, int c0, int h, int w) {
        for (int r = r0; r < r0 + h; ++r) {
            for (int c = c0; c < c0 + w; ++c) {
                t[r][c] = TrackChar;
            }
        }
    };
    auto corner = [&](int i) { return 1 + i * (room + 1); };
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    std::vector<bool> seen(static_cast<std::size_t>(rooms * rooms), false);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = true;
    open(corner(0), corner(0), room, room);
    while (!stack.empty()) {
        auto [i, j] = stack.back();
        std::pair<int, int> ways[4];
        int count = 0;
        const int di[] = {-1, 1, 0, 0}, dj[] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) {
            int ni = i + di[k], nj = j + dj[k];
            if (ni >= 0 && nj >= 0 && ni < rooms && nj < rooms && !seen[ni * rooms + nj]) {
                ways[count++] = {ni, nj};
            }
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        auto [ni, nj] = ways[next() % count];
        seen[ni * rooms + nj] = true;
        open(corner(ni), corner(nj), room, room);
        // The wall between the two rooms goes.
        open(corner(std::min(i, ni)) + (ni != i ? room : 0),
             corner(std::min(j, nj)) + (nj != j ? room : 0), ni != i ? 1 : room,
             nj != j ? 1 : room);
        stack.push_back({ni, nj});
    }
    t[1][1] = StartChar;
    for (int c = corner(rooms - 1); c < corner(rooms - 1) + room; ++c) {
        t[corner(rooms - 1) + room - 1][c] = FinishChar;
    }
    return t;
}

// Puts the track into `s` as the main sequence leaves it before the search: map, rows, cols,
// start, finish, every cell and log entry zero, the start seeded, crashNext 1.
void Prepare(RaceState& s, const Track& t) {
    s.cells = CellGrid{};
    s.crashLog = CrashLog{};
    s.crashNext = 1;
    s.rows = static_cast<Int16>(t.size());
    s.cols = static_cast<Int16>(t.front().size());
    for (Int16 r = 1; r <= s.rows; ++r) {
        for (Int16 c = 1; c <= s.cols; ++c) {
            s.map.At(r, c, "bench") = t[r - 1][c - 1];
            if (t[r - 1][c - 1] == StartChar) {
                s.start = GridPos{r, c};
            }
        }
    }
    s.finish = s.start;
    s.cells.At(s.start.row, s.start.col, "bench").step = 1;
}

void RunSearch(benchmark::State& state, const Track& track) {
    auto s = std::make_unique<RaceState>();
    SearchRounds last{};
    for (auto _ : state) {
        Prepare(*s, track);
        try {
            last = RunSearchRounds(*s);
        } catch (const ProgramHalt& halt) {
            state.SkipWithError(halt.Output().c_str());
            return;
        }
        benchmark::DoNotOptimize(s->finish);
    }
    const double visits = static_cast<double>(last.rounds) * s->rows * s->cols;
    state.counters["rounds"] = static_cast<double>(last.rounds);
    state.counters["expanded"] = static_cast<double>(last.expansions);
    state.counters["crashes"] = s->crashNext - 1;
    state.counters["route"] = last.end == SearchEnd::FinishExpanded ? 1 : 0;
    state.counters["visits/s"] =
        benchmark::Counter(visits, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expansions/s"] = benchmark::Counter(
        static_cast<double>(last.expansions), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OpenFieldDownhill(benchmark::State& state) {
    RunSearch(state, OpenField(static_cast<int>(state.range(0)), true));
}
BENCHMARK(BM_OpenFieldDownhill)->Arg(10)->Arg(25)->Arg(50)->Arg(100);

void BM_OpenFieldUphill(benchmark::State& state) {
    RunSearch(state, OpenField(static_cast<int>(state.range(0)), false));
}
BENCHMARK(BM_OpenFieldUphill)->Arg(10)->Arg(25)->Arg(50)->Arg(100);

void BM_Corridors(benchmark::State& state) {
    RunSearch(state, Corridors(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_Corridors)->Args({25, 6})->Args({50, 8})->Args({100, 9})->Args({100, 12});

void BM_Maze(benchmark::State& state) {
    RunSearch(state, Maze(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_Maze)->Args({25, 5})->Args({50, 6})->Args({100, 8})->Args({100, 12});

using ExactFinder = std::optional<ExactRoute> (*)(const RaceState&);

// The program's search without the count of jumps to a finish that comes first on larger maps,
// and so without its bounds on the moves: where that count finds no finish within reach (a
// track without a "C", or one fenced off), what the search would take to reach every state.
std::optional<ExactRoute> ExactSearchOnly(const RaceState& s) {
    const CarState start{s.start, 0, 0};
    return PackedSearchTakes(s, start) ? FindExactRoutePacked(s, start, {})
                                       : FindExactRouteByRows(s, start, {}, nullptr,
                                                              Bounds::None);
}

void RunExact(benchmark::State& state, const Track& track, ExactFinder find) {
    auto s = std::make_unique<RaceState>();
    Prepare(*s, track);
    const SearchEnd searchEnd = RunSearchRounds(*s).end;
    std::size_t moves = 0, peak = 0;
    for (auto _ : state) {
        const std::size_t before = bench::HeldBytes();
        bench::ResetPeak();
        if (const std::optional<ExactRoute> route = find(*s)) {
            moves = route->moves.size();
        } else {
            moves = 0;
        }
        peak = std::max(peak, bench::PeakBytes() - before);
    }
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["search"] = static_cast<double>(searchEnd);
    state.counters["peak MB"] = static_cast<double>(peak) / (1 << 20);
}

// An open field without a finish: every state the car can reach is reached, the most work and
// memory an exact search of a 100 x 100 track can take.
Track OpenFieldWithoutFinish(int n) {
    Track t = WalledSquare(n);
    t[static_cast<std::size_t>(n / 2)][static_cast<std::size_t>(n / 2)] = StartChar;
    return t;
}

// The lines of a track file, without their line ends.
Track ReadTrack(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    Track t;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            t.push_back(line);
        }
    }
    return t;
}

// Each track five times, side by side: Exact/<track> the program's search, ExactSearchOnly/<track>
// the same without its count of jumps and bounds, ExactBitSet/<track>
// the one before it (every layer on bit sets), ExactByState/<track> the one before that,
// ExactPlain/<track> the plainest breadth-first search. The generated tracks (100 x 100 but for
// those named /10, 10 x 10), then every *.txt of the folder named by GRIDRACE_BENCH_MAPS, if set.
const bool registered = [] {
    std::vector<std::pair<std::string, Track>> tracks = {
        {"OpenFieldDownhill", OpenField(100, true)},
        {"OpenFieldUphill", OpenField(100, false)},
        {"OpenFieldWithoutFinish", OpenFieldWithoutFinish(100)},
        {"OpenFieldDownhill/10", OpenField(10, true)},
        {"OpenFieldWithoutFinish/10", OpenFieldWithoutFinish(10)},
    };
    for (const int width : {1, 3, 6, 9, 12}) {
        tracks.emplace_back("Corridors/" + std::to_string(width), Corridors(100, width));
    }
    for (const int room : {1, 3, 5, 8, 12}) {
        tracks.emplace_back("Maze/" + std::to_string(room), Maze(100, room));
    }
    // GRIDRACE_BENCH_WRITE names a folder for the generated tracks as track files, for timing
    // whole runs of the program on them (Maze/8 becomes Maze-8.txt).
    if (const char* folder = std::getenv("GRIDRACE_BENCH_WRITE")) {
        for (const auto& [name, track] : tracks) {
            std::string file = name;
            std::replace(file.begin(), file.end(), '/', '-');
            std::ofstream out(std::filesystem::path(folder) / (file + ".txt"), std::ios::binary);
            for (const std::string& line : track) {
                out << line << "\r\n";
            }
        }
    }
    if (const char* folder = std::getenv("GRIDRACE_BENCH_MAPS")) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".txt") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            tracks.emplace_back("Map/" + file.stem().string(), ReadTrack(file));
        }
    }
    const std::pair<const char*, ExactFinder> finders[] = {
        {"Exact/", FindExactRoute},
        {"ExactSearchOnly/", ExactSearchOnly},
        {"ExactBitSet/", FindExactRouteBitSet},
        {"ExactByState/", FindExactRouteByState},
        {"ExactPlain/", [](const RaceState& s) { return FindPlainExactRoute(s); }},
    };
    for (const auto& [name, track] : tracks) {
        for (const auto& [prefix, find] : finders) {
            benchmark::RegisterBenchmark((prefix + name).c_str(),
                                         [track = track, find = find](benchmark::State& state) {
                                             RunExact(state, track, find);
                                         });
        }
    }
    return true;
}();

}  // namespace
}  // namespace gridrace
