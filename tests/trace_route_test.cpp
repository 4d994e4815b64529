// The route trace on hand-built states: the mouse loop, the crash restore, the back step, the
// forward pass and the route file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "platform/headless_mouse.hpp"
#include "screen_support.hpp"
#include "test_support.hpp"
#include "trace/trace.hpp"

namespace gridrace {
namespace {

using Grid = std::vector<std::string>;

// A state as the search leaves it, built by hand: the map, the start, the finish, the reached
// cells and the crash log; the trace position at the finish and the route file created empty.
class Trace : public ::testing::Test {
  protected:
    void SetUp() override { kernel.InitGraph(s.graphDriver, s.graphMode, "c:\\26\\bgi"); }

    void SetMap(const Grid& lines, GridPos finish) {
        s.rows = static_cast<Int16>(lines.size());
        s.cols = static_cast<Int16>(lines[0].size());
        s.cellSize = static_cast<Int16>(ScreenSpan / s.cols);
        for (int r = 1; r <= s.rows; ++r) {
            for (int c = 1; c <= s.cols; ++c) {
                char ch = lines[r - 1][c - 1];
                s.map.At(r, c, "test") = ch;
                if (ch == StartChar) {
                    s.start = GridPos{static_cast<Int16>(r), static_cast<Int16>(c)};
                }
            }
        }
        s.finish = finish;
        s.curRow = finish.row;
        s.curCol = finish.col;
        s.crashNext = 1;
        Assign(s.textFile, RoutePath());
        Rewrite(s.textFile);
    }

    // The cell at (row, col) first reached with (vx, vy).
    void Reach(int row, int col, int vx, int vy) {
        Cell& cell = s.cells.At(row, col, "test");
        cell.vx = static_cast<std::int8_t>(vx);
        cell.vy = static_cast<std::int8_t>(vy);
    }

    // A crash out of (row, col) logged at `index` with the velocity the cell held then; the
    // crash leaves the cell at (0, 0).
    void LogCrash(int index, int row, int col, int vx, int vy) {
        s.crashLog.At(index, "test") = CrashEntry{static_cast<Int16>(vx), static_cast<Int16>(vy),
                                                  static_cast<Int16>(row), static_cast<Int16>(col)};
        Cell& cell = s.cells.At(row, col, "test");
        cell.crashed = true;
        cell.vx = 0;
        cell.vy = 0;
    }

    test::Outcome Run(std::vector<Word> buttons) {
        mouse = std::make_unique<ScriptedMouse>(std::move(buttons));
        Platform platform{kernel, *mouse};
        return test::Capture([&] { TraceLoop(s, platform); });
    }

    std::string RoutePath() const { return dir / "vystup.out"; }
    std::string RouteFile() const { return test::ReadFile(RoutePath()); }
    // The screen holds these cells red on black, and nothing else.
    ::testing::AssertionResult RedOnly(const std::vector<GridPos>& cells) const {
        auto expected = test::BlackScreen();
        for (GridPos p : cells) {
            test::PaintSquare(*expected, s.cellSize, p.row, p.col, Red);
        }
        return test::SameScreen(kernel.GetScreen(), *expected);
    }
    void ExpectTraceAt(int row, int col) const {
        EXPECT_EQ(s.curRow, row);
        EXPECT_EQ(s.curCol, col);
    }

    test::TempDir dir;
    std::unique_ptr<RaceState> state = test::NewState();
    RaceState& s = *state;
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    std::unique_ptr<ScriptedMouse> mouse;
};

// Three moves: (2, 2) -> (3, 3) -> (5, 4) -> (6, 6), the last a "C".
const Grid kThreeMoves = {
    "XXXXXXXX",  //
    "XS.....X",  //
    "X......X",  //
    "X......X",  //
    "X......X",  //
    "X....C.X",  //
    "X......X",  //
    "XXXXXXXX",  //
};

TEST_F(Trace, OnlyLeftAloneStepsAndOnlyRightAloneEnds) {
    SetMap(kThreeMoves, {6, 6});
    Reach(3, 3, 1, 1);
    Reach(5, 4, 2, 1);
    Reach(6, 6, 1, 2);
    // No button, both, and every state with the middle button: nothing, and polling goes on.
    test::Outcome o = Run({0, 3, 4, 5, 6, 7, 0xFFFF, 0});
    ASSERT_FALSE(o.halted) << o.output;
    EXPECT_EQ(mouse->Reads(), 9u);  // one read per poll, the right button last
    EXPECT_EQ(s.mouseRegs.ax, MouseReadButtons);
    ExpectTraceAt(6, 6);
    EXPECT_TRUE(RedOnly({}));
    EXPECT_EQ(s.textFile.mode, FileMode::Output);
    EXPECT_EQ(RouteFile(), "");
}

TEST_F(Trace, EachLeftPollIsOneStepAndTheStartWritesTheRoute) {
    SetMap(kThreeMoves, {6, 6});
    Reach(3, 3, 1, 1);
    Reach(5, 4, 2, 1);
    Reach(6, 6, 1, 2);

    // A short press: two of the three steps back; nothing written, nothing painted.
    ASSERT_FALSE(Run({1, 0, 1, 3}).halted);
    ExpectTraceAt(3, 3);
    EXPECT_EQ(s.nextRow, 3);
    EXPECT_EQ(s.textFile.mode, FileMode::Output);
    EXPECT_EQ(RouteFile(), "");
    EXPECT_TRUE(RedOnly({}));

    // The next left poll reaches the start: the route forwards, painted, written, closed.
    ASSERT_FALSE(Run({1}).halted);
    ExpectTraceAt(6, 6);
    EXPECT_EQ(s.textFile.mode, FileMode::Closed);
    EXPECT_EQ(RouteFile(), "1,1\r\n2,1\r\n1,2\r\n");
    EXPECT_TRUE(RedOnly({{3, 3}, {5, 4}, {6, 6}}));
}

TEST_F(Trace, RouteLinesAreSignedDecimalsWithoutPadding) {
    // One move per case, from the start at (6, 6) of an 11 x 11 map to a "C".
    struct Case {
        int vx, vy;
        const char* line;
    };
    const Case cases[] = {
        {1, 1, "1,1\r\n"},
        {-5, 5, "-5,5\r\n"},
        {-2, -3, "-2,-3\r\n"},
        {4, -1, "4,-1\r\n"},
    };
    for (const Case& c : cases) {
        s.cells = {};
        Grid lines(11, "X.........X");
        lines[5][5] = 'S';
        lines[5 + c.vx][5 + c.vy] = 'C';
        GridPos finish{static_cast<Int16>(6 + c.vx), static_cast<Int16>(6 + c.vy)};
        SetMap(lines, finish);
        Reach(finish.row, finish.col, c.vx, c.vy);
        kernel.LeaveGraphics();  // a black screen for each case
        kernel.InitGraph(s.graphDriver, s.graphMode, "c:\\26\\bgi");
        ASSERT_FALSE(Run({1}).halted) << c.line;
        EXPECT_EQ(RouteFile(), c.line);
        EXPECT_EQ(s.textFile.mode, FileMode::Closed) << c.line;
        EXPECT_TRUE(RedOnly({finish})) << c.line;
    }
}

TEST_F(Trace, CrashedCellsGetTheirArrivalVelocityBackFromAnyLogEntry) {
    SetMap(kThreeMoves, {6, 6});
    Reach(3, 3, 1, 1);
    Reach(5, 4, 2, 1);
    Reach(6, 6, 1, 2);
    // Every route cell but the start crashed, some of them many times; the log holds each
    // cell's first crash only, with the velocity it arrived with, wherever in the log it lies.
    LogCrash(1, 2, 2, 0, 0);
    LogCrash(2, 5, 4, 2, 1);
    for (int i = 3; i < 1000; ++i) {
        s.crashLog.At(i, "test") = CrashEntry{1, 1, 4, static_cast<Int16>(2 + i % 5)};
    }
    LogCrash(1000, 6, 6, 1, 2);
    LogCrash(500, 3, 3, 1, 1);

    ASSERT_FALSE(Run({1, 1, 1}).halted);
    EXPECT_EQ(RouteFile(), "1,1\r\n2,1\r\n1,2\r\n");
    ExpectTraceAt(6, 6);
    // The restored velocities stay in the cells.
    EXPECT_EQ(s.cells.At(6, 6, "test").vx, 1);
    EXPECT_EQ(s.cells.At(6, 6, "test").vy, 2);
    EXPECT_EQ(s.cells.At(3, 3, "test").vx, 1);
    EXPECT_EQ(s.cells.At(5, 4, "test").vy, 1);
    EXPECT_TRUE(s.cells.At(6, 6, "test").crashed);
}

TEST_F(Trace, TheLastMatchingEntryWinsAndAZeroVelocityStandsStill) {
    SetMap(kThreeMoves, {6, 6});
    Reach(3, 3, 1, 1);
    Reach(5, 4, 2, 1);
    LogCrash(7, 6, 6, 1, 2);
    LogCrash(9, 6, 6, 0, 0);  // a later entry of the same cell holds (0, 0)

    ASSERT_FALSE(Run({1, 1, 1, 1, 1}).halted);
    ExpectTraceAt(6, 6);
    EXPECT_EQ(s.cells.At(6, 6, "test").vx, 0);
    EXPECT_EQ(s.cells.At(6, 6, "test").vy, 0);
    EXPECT_EQ(s.textFile.mode, FileMode::Output);
    EXPECT_EQ(RouteFile(), "");
}

// The headless mouse: the left button until the pass has closed the route file; watching the
// trace position, also the right button once a step leaves the trace where it was.
TEST_F(Trace, TheHeadlessMouseTracesOnceAndStopsAStandStillOnlyWhenWatching) {
    SetMap(kThreeMoves, {6, 6});
    Reach(3, 3, 1, 1);
    Reach(5, 4, 2, 1);
    Reach(6, 6, 1, 2);
    for (bool watching : {false, true}) {
        TraceOnceMouse once = watching ? TraceOnceMouse(s.textFile, s.curRow, s.curCol)
                                       : TraceOnceMouse(s.textFile);
        Platform platform{kernel, once};
        ASSERT_FALSE(test::Capture([&] { TraceLoop(s, platform); }).halted);
        EXPECT_EQ(RouteFile(), "1,1\r\n2,1\r\n1,2\r\n") << watching;
        EXPECT_FALSE(once.StoodStill()) << watching;
        ExpectTraceAt(6, 6);
        Rewrite(s.textFile);
    }

    // (6, 6) crashed and gets (0, 0) back: every step stands still.
    LogCrash(1, 6, 6, 0, 0);
    TraceOnceMouse watched(s.textFile, s.curRow, s.curCol);
    Platform platform{kernel, watched};
    ASSERT_FALSE(test::Capture([&] { TraceLoop(s, platform); }).halted);
    EXPECT_TRUE(watched.StoodStill());
    ExpectTraceAt(6, 6);
    EXPECT_EQ(s.textFile.mode, FileMode::Output);
    // Without the position it holds the left button for as long as the file stays open.
    TraceOnceMouse plain(s.textFile);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(plain.Read().buttons, LeftButton) << i;
    }
    EXPECT_FALSE(plain.StoodStill());
}

TEST_F(Trace, TheBackStepTakesBothComponentsFromWhereItBegins) {
    // (2, 5) reached from (4, 4) with (-2, 1). If the column were read from the cell the row
    // leads to, (4, 5) would send it to (4, 8).
    SetMap({"XXXXXXXXX", "X...C...X", "X.......X", "X..S....X", "X.......X", "XXXXXXXXX"}, {2, 5});
    Reach(2, 5, -2, 1);
    Reach(4, 5, 3, -3);
    ASSERT_FALSE(Run({1}).halted);
    ExpectTraceAt(2, 5);
    EXPECT_EQ(s.nextRow, 4);
    EXPECT_EQ(RouteFile(), "-2,1\r\n");
}

// (2, 2) -> (3, 3), a "C" -> (5, 5), the finish.
const Grid kTwoFinishes = {
    "XXXXXXX",  //
    "XS....X",  //
    "X.C...X",  //
    "X.....X",  //
    "X...C.X",  //
    "X.....X",  //
    "XXXXXXX",  //
};

TEST_F(Trace, ThePassEndsAtTheFirstFinishCellOnTheWay) {
    SetMap(kTwoFinishes, {5, 5});
    Reach(3, 3, 1, 1);
    Reach(5, 5, 2, 2);
    ASSERT_FALSE(Run({1, 1}).halted);
    EXPECT_EQ(RouteFile(), "1,1\r\n");
    ExpectTraceAt(3, 3);
    EXPECT_TRUE(RedOnly({{3, 3}}));

    // A later trace runs back from that cell and stops there again.
    ASSERT_FALSE(Run({1}).halted);
    ExpectTraceAt(3, 3);
    EXPECT_EQ(RouteFile(), "1,1\r\n");
    EXPECT_TRUE(RedOnly({{3, 3}}));
}

TEST_F(Trace, ALaterPassPaintsAgainAndLeavesTheFileAsTheFirstWroteIt) {
    SetMap(kThreeMoves, {6, 6});
    Reach(3, 3, 1, 1);
    Reach(5, 4, 2, 1);
    Reach(6, 6, 1, 2);
    ASSERT_FALSE(Run({1, 1, 1}).halted);
    const std::vector<GridPos> route = {{3, 3}, {5, 4}, {6, 6}};
    EXPECT_TRUE(RedOnly(route));

    // Halfway back the trace moves as before; the route stays red.
    ASSERT_FALSE(Run({1}).halted);
    ExpectTraceAt(5, 4);
    EXPECT_TRUE(RedOnly(route));

    // Repaint the route in another colour to see the second pass paint it red again.
    DrawCell(s, kernel, 3, 3, Blue);
    DrawCell(s, kernel, 4, 5, Blue);
    DrawCell(s, kernel, 6, 6, Blue);
    ASSERT_FALSE(Run({1, 1, 0, 1}).halted);
    ExpectTraceAt(5, 4);  // a third trace has begun
    EXPECT_TRUE(RedOnly(route));
    EXPECT_EQ(s.textFile.mode, FileMode::Closed);
    EXPECT_EQ(RouteFile(), "1,1\r\n2,1\r\n1,2\r\n");
}

// Linux only: /dev/full.
#ifndef _WIN32
TEST_F(Trace, AFullDiskStopsWith101WhereTheBytesLeaveTheBuffer) {
    std::filesystem::create_symlink("/dev/full", RoutePath());
    // 26 moves of (1, 1) down the diagonal of a 30 x 30 map: 26 lines of five bytes. The buffer
    // of 128 bytes fills during line 26.
    Grid lines(30, "X............................X");
    lines[0] = lines[29] = std::string(30, 'X');
    lines[1][1] = 'S';
    lines[27][27] = 'C';
    SetMap(lines, {28, 28});
    for (int k = 3; k <= 28; ++k) {
        Reach(k, k, 1, 1);
    }
    test::Outcome o = Run(std::vector<Word>(26, LeftButton));
    EXPECT_EQ(o.exitCode, 101);
    EXPECT_EQ(o.output, "Runtime error 101 at WriteRoute (write route file).\r\n");
    // Line 26 never got its cell: 25 cells moved to and painted.
    ExpectTraceAt(27, 27);
    std::vector<GridPos> painted;
    for (Int16 k = 3; k <= 27; ++k) {
        painted.push_back({k, k});
    }
    EXPECT_TRUE(RedOnly(painted));

    // A shorter route stays in the buffer until the close.
    for (int k = 3; k <= 28; ++k) {
        s.cells.At(k, k, "test") = Cell{};
    }
    lines[27][27] = '.';
    lines[3][3] = 'C';
    SetMap(lines, {4, 4});
    Reach(3, 3, 1, 1);
    Reach(4, 4, 1, 1);
    o = Run({1, 1});
    EXPECT_EQ(o.output, "Runtime error 101 at WriteRoute (close route file).\r\n");
    ExpectTraceAt(4, 4);
}
#endif

}  // namespace
}  // namespace gridrace
