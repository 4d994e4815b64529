// The route trace end to end: the whole program on small tracks and on real ones, in process on
// the in-memory screen and through the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "driver/program.hpp"
#include "platform/headless_mouse.hpp"
#include "search/exact_route.hpp"
#include "screen_support.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;
using Grid = std::vector<std::string>;

// Start (2, 2), finish (4, 5); the route (1, 1), (1, 2).
const Grid kMapA = {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};
// Start (5, 3), finish (2, 6); the route (-1, 1), (-2, 2).
const Grid kMapB = {"XXXXXXX", "X....CX", "X.....X", "X.....X", "X.S...X", "X.....X", "XXXXXXX"};

std::string Track(const Grid& lines) {
    return DosLines(lines);
}

// Holds the left button until the route file is closed, then the right, like the headless
// mouse; but after `limit` reads it presses the right button anyway, so that a trace that
// stands still cannot hang the test.
class BoundedTraceMouse final : public MouseDevice {
  public:
    BoundedTraceMouse(const TextFile& routeFile, std::size_t limit)
        : inner_(routeFile), limit_(limit) {}
    MouseReading Read() override {
        return ++reads_ > limit_ ? MouseReading{RightButton, 0, 0} : inner_.Read();
    }

  private:
    TraceOnceMouse inner_;
    std::size_t limit_;
    std::size_t reads_ = 0;
};

struct InProcessRun {
    test::TempDir dir;
    test::Outcome outcome;
    std::unique_ptr<RaceState> state = test::NewState();
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    TracedRoute traced = TracedRoute::Search;
    std::vector<std::string> notices;

    // The whole program on `track`: the left button held until the route is written, or the
    // given button states and then the right button.
    explicit InProcessRun(const std::string& track, std::optional<std::vector<Word>> buttons = {},
                          bool shortest = false) {
        test::WriteFile(dir / "mapa11.txt", track);
        BoundedTraceMouse traceOnce(state->textFile, 1000);
        ScriptedMouse scripted(buttons.value_or(std::vector<Word>{}));
        Platform platform{kernel, buttons ? static_cast<MouseDevice&>(scripted) : traceOnce};
        ProgramOptions options;
        options.shortest = shortest;
        options.notice = [this](const std::string& line) { notices.push_back(line); };
        test::ChangeDir cd(dir.Path());
        outcome = test::Capture([&] { traced = RunProgram(*state, platform, options); });
    }
    std::string Route() const { return test::ReadFile(dir / "vystup.out"); }
    // The screen holds the map with these cells red over it.
    ::testing::AssertionResult MapWithRed(const Grid& lines,
                                          const std::vector<GridPos>& cells) const {
        auto expected = test::MapScreen(lines);
        for (GridPos p : cells) {
            test::PaintSquare(*expected, state->cellSize, p.row, p.col, Red);
        }
        return test::SameScreen(kernel.GetScreen(), *expected);
    }
};

TEST(TraceRun, MapsAAndBWriteAndPaintTheirRoutes) {
    struct Case {
        const char* name;
        Grid track;
        std::string route;
        std::vector<GridPos> red;
    };
    const Case cases[] = {
        {"Map A", kMapA, "1,1\r\n1,2\r\n", {{3, 3}, {4, 5}}},
        {"Map B", kMapB, "-1,1\r\n-2,2\r\n", {{4, 4}, {2, 6}}},
    };
    for (const Case& c : cases) {
        InProcessRun run(Track(c.track));
        ASSERT_FALSE(run.outcome.halted) << c.name << ": " << run.outcome.output;
        EXPECT_EQ(run.Route(), c.route) << c.name;
        EXPECT_TRUE(run.MapWithRed(c.track, c.red)) << c.name;
        EXPECT_EQ(run.state->curRow, run.state->finish.row) << c.name;
        EXPECT_EQ(run.state->curCol, run.state->finish.col) << c.name;
        EXPECT_FALSE(run.kernel.Active()) << c.name;
    }
}

TEST(TraceRun, BinaryWritesTheRouteFileByteForByte) {
    struct Case {
        const char* name;
        Grid track;
        std::string mouse;  // empty: the headless mouse that traces once
        std::string route;
    };
    const Case cases[] = {
        {"Map A, traced once", kMapA, "", "1,1\r\n1,2\r\n"},
        {"Map B, traced once", kMapB, "", "-1,1\r\n-2,2\r\n"},
        {"Map A, left held for three passes", kMapA, "1\n1\n1\n1\n1\n0\n1\n1\n", "1,1\r\n1,2\r\n"},
        {"Map B, a short press", kMapB, "0\n1\n0\n3\n", ""},
        {"Map B, the right button first", kMapB, "2\n1\n1\n", ""},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", Track(c.track));
        test::WriteFile(dir / "vystup.out", "an earlier route, longer than any of these\r\n");
        std::vector<std::string> args{"--headless"};
        if (!c.mouse.empty()) {
            test::WriteFile(dir / "buttons", c.mouse);
            args.insert(args.end(), {"--mouse", "buttons"});
        }
        test::ProcessResult r = test::RunGridrace(args, dir.Path());
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.out << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(test::ReadFile(dir / "vystup.out"), c.route) << c.name;
    }
}

// Linux only: /dev/full.
#ifndef _WIN32
TEST(TraceRun, BinaryOnAFullDiskStopsWith101AtTheClose) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", Track(kMapB));
    std::filesystem::create_symlink("/dev/full", dir / "vystup.out");
    test::ProcessResult r = test::RunGridrace({"--headless"}, dir.Path());
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.out, "Runtime error 101 at WriteRoute (close route file).\r\n");
}
#endif

// On the real tracks, every route the program writes is, where the search found it, the walk back
// from the finish over the arrival velocities, each cell's velocity from the first crash the log
// holds for it when it crashed; its moves are legal, it ends at its first "C", and exactly its
// cells are red. Where the search gave up it is the exact route.
TEST(TraceRun, RealTracksGiveTheWalkBackOverTheArrivalVelocities) {
    const std::string mapsDir = test::RealTracksDir();
    int traced = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mapsDir)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const std::string track = test::ReadFile(entry.path().string());
        Grid lines;
        for (std::size_t at = 0, end; (end = track.find("\r\n", at)) != std::string::npos;
             at = end + 2) {
            lines.push_back(track.substr(at, end - at));
        }
        InProcessRun run(track);
        if (run.outcome.halted) {
            // A track without a route ends in the search; the trace never runs.
            EXPECT_EQ(run.outcome.exitCode, 3) << name << ": " << run.outcome.output;
            continue;
        }
        const RaceState& s = *run.state;
        if (run.traced == TracedRoute::ExactAfterSearch) {
            // The search gave up: the exact route is written, and exactly its cells are red.
            std::optional<ExactRoute> exact = FindExactRoute(s);
            ASSERT_TRUE(exact.has_value()) << name;
            std::string expected;
            for (const Move& m : exact->moves) {
                expected += std::to_string(m.vx) + "," + std::to_string(m.vy) + "\r\n";
            }
            EXPECT_EQ(run.Route(), expected) << name;
            EXPECT_TRUE(run.MapWithRed(lines, {exact->cells.begin() + 1, exact->cells.end()}))
                << name;
            ++traced;
            continue;
        }

        auto arrival = [&](GridPos p) {
            const Cell& cell = s.cells.At(p.row, p.col, "test");
            if (cell.crashed) {
                for (int i = 1; i <= CrashLogCapacity; ++i) {
                    const CrashEntry& e = s.crashLog.At(i, "test");
                    if (e.row == p.row && e.col == p.col) {
                        return GridPos{e.vx, e.vy};
                    }
                }
            }
            return GridPos{cell.vx, cell.vy};
        };
        std::vector<GridPos> cells;  // the finish first
        for (GridPos p = s.finish; p.row != s.start.row || p.col != s.start.col;) {
            ASSERT_LT(cells.size(), 255u) << name << ": the walk back does not reach the start";
            cells.push_back(p);
            GridPos v = arrival(p);
            p = GridPos{static_cast<Int16>(p.row - v.row), static_cast<Int16>(p.col - v.col)};
        }

        std::string expected;
        std::vector<GridPos> red;
        GridPos previous{0, 0};
        for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
            GridPos v = arrival(*it);
            ASSERT_TRUE(v.row != 0 && v.col != 0 && std::abs(v.row) <= 5 && std::abs(v.col) <= 5)
                << name << ": move (" << v.row << ", " << v.col << ")";
            // One acceleration step from the velocity before, or from (0, 0) after a crash.
            bool accelerated =
                std::abs(v.row - previous.row) <= 1 && std::abs(v.col - previous.col) <= 1;
            bool fromRest = std::abs(v.row) == 1 && std::abs(v.col) == 1;
            EXPECT_TRUE(accelerated || fromRest)
                << name << ": move (" << v.row << ", " << v.col << ")";
            EXPECT_NE(s.map.At(it->row, it->col, "test"), WallChar) << name;
            previous = v;
            expected += std::to_string(v.row) + "," + std::to_string(v.col) + "\r\n";
            red.push_back(*it);
            if (s.map.At(it->row, it->col, "test") == FinishChar) {
                break;
            }
        }
        EXPECT_EQ(run.Route(), expected) << name;
        EXPECT_TRUE(run.MapWithRed(lines, red)) << name;
        ++traced;
    }
    EXPECT_GT(traced, 0);
}

// The search gives up here: the start admits (5, 5), which crashes and has no open neighbour
// left, nor has the start. The exact route leaves the start, crashes, comes back over the start
// with velocity -1,-1 and jumps the wall beside it onto the finish. The trace counts its moves
// back: passing the start cell is not yet the route's beginning.
TEST(TraceRun, TheExactRouteTracedWhereTheSearchGivesUp) {
    const Grid track = {"XXXXXXXX", "XC.XXXXX", "X.XXXXXX", "XXXSXXXX",
                        "XXXX.XXX", "XXXXXXXX", "XXXXXXXX"};
    const std::string route = "1,1\r\n-1,-1\r\n-2,-2\r\n";
    const std::vector<GridPos> red = {{5, 5}, {4, 4}, {2, 2}};
    struct Case {
        int lefts;
        std::string route;       // what the route file holds at the end
        std::vector<GridPos> red;
        GridPos at;              // the trace position at the end
    };
    const Case cases[] = {
        {1, "", {}, {4, 4}},  // on the start cell, one move back from the finish
        {2, "", {}, {5, 5}},
        {3, route, red, {2, 2}},  // the pass writes and paints the route
        {4, route, red, {4, 4}},  // a later pass walks back again
        {6, route, red, {2, 2}},  // and paints again, writing nothing
    };
    for (const Case& c : cases) {
        InProcessRun run(Track(track), std::vector<Word>(static_cast<std::size_t>(c.lefts), LeftButton));
        ASSERT_FALSE(run.outcome.halted) << c.lefts << ": " << run.outcome.output;
        EXPECT_EQ(run.traced, TracedRoute::ExactAfterSearch);
        EXPECT_EQ(run.notices, std::vector<std::string>{"the search gives up (a whole round "
                                                        "changes nothing); the exact route is "
                                                        "traced instead"});
        EXPECT_EQ(run.Route(), c.route) << c.lefts;
        EXPECT_EQ(run.state->textFile.mode, c.route.empty() ? FileMode::Output : FileMode::Closed);
        EXPECT_TRUE(run.MapWithRed(track, c.red)) << c.lefts;
        EXPECT_EQ(run.state->curRow, c.at.row) << c.lefts;
        EXPECT_EQ(run.state->curCol, c.at.col) << c.lefts;
    }
}

// --shortest: the exact route, the search never runs (nor its stops), nothing on standard error.
TEST(TraceRun, ShortestTracesTheExactRoute) {
    struct Case {
        const char* name;
        std::string track;
        int exitCode;
        std::optional<std::string> route;  // empty: no route file
    };
    const Case cases[] = {
        {"Map A", Track(kMapA), 0, "1,1\r\n1,2\r\n"},
        {"Map B", Track(kMapB), 0, "-1,1\r\n-2,2\r\n"},
        {"the tie-break example",
         Track({"XXXXXXX", "X....CX", "XS...CX", "X....CX", "XXXXXXX"}), 0,
         "-1,1\r\n1,1\r\n1,2\r\n"},
        // The search's route has 13 moves.
        {"maze.txt", test::ReadFile(test::SourceDir() + "/tests/data/tracks/maze.txt"), 0,
         "-1,-1\r\n-2,-2\r\n-3,-3\r\n-4,-4\r\n-5,-5\r\n-5,-4\r\n-4,-5\r\n-3,-5\r\n"},
        // The search would stop on row 1 with run-time error 201.
        {"the start on row 1", Track({"XXSXXXX", "X.....X", "X.....X", "X....CX", "XXXXXXX"}),
         0, "1,1\r\n2,2\r\n"},
        {"no route", Track({"XXXXX", "XS.CX", "XXXXX"}), 3, std::nullopt},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", c.track);
        test::ProcessResult r = test::RunGridrace({"--shortest", "--headless"}, dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.exitCode == 3 ? "No route: the finish cannot be reached.\r\n" : "")
            << c.name;
        EXPECT_EQ(r.err.find("the search gives up"), std::string::npos) << c.name;
        ASSERT_EQ(test::FileExists(dir / "vystup.out"), c.route.has_value()) << c.name;
        if (c.route) {
            EXPECT_EQ(test::ReadFile(dir / "vystup.out"), *c.route) << c.name;
        }
    }
}

}  // namespace
}  // namespace gridrace
