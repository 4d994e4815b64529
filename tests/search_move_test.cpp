// One move trial and the open-neighbour test.
#include <gtest/gtest.h>

#include <sstream>

#include "search/search.hpp"
#include "search_support.hpp"

namespace gridrace {
namespace {

using test::Capture;
using test::Describe;
using test::Same;
using test::TrackState;

// Open inside, walls round it except (1, 2) and (2, 1), and one wall at (5, 5).
const std::vector<std::string> kField = {
    "X.XXXXXXXX", ".........X", "X........X", "X........X", "X...X....X",
    "X........X", "X........X", "X........X", "X........X", "XXXXXXXXXX",
};

// The cell's velocity is the one it was reached with, and its step must be nonzero to count as
// reached.
struct Placed {
    GridPos at;
    Cell cell;
};

// dvx acts along the rows and dvy along the columns: from (2, 6) with velocity (1, 1), the
// acceleration (0, 1) gives (1, 2) and leads to (3, 8).
struct Accel {
    Int16 dvx, dvy;
};

// Places `cells` (the first is the current cell) on the field and runs the trials in order.
std::unique_ptr<RaceState> Trials(const std::vector<Placed>& cells,
                                  const std::vector<Accel>& accels) {
    auto s = TrackState(kField);
    for (const Placed& p : cells) {
        s->cells.At(p.at.row, p.at.col, "test") = p.cell;
    }
    // The list must not be empty, as its first entry is the car's position.
    s->curRow = cells.front().at.row;
    s->curCol = cells.front().at.col;
    for (const Accel& a : accels) {
        // Nothing is reset between trials, so a later one sees the cells admitted by an earlier
        // one and the velocity that a crash set to zero.
        s->dvx = a.dvx;
        s->dvy = a.dvy;
        TryMove(*s);
    }
    return s;
}

// What the trials changed, besides the placed cells themselves: "nv=x,y" (the last new
// velocity), then every cell that differs from its placed value, "(r,c)=vx,vy,step[,crashed]",
// every log entry written and crashNext when it moved.
std::string Changes(const RaceState& s, const std::vector<Placed>& placed) {
    std::ostringstream out;
    out << "nv=" << s.nvx << "," << s.nvy;
    // The whole grid is searched, not just the expected targets, so that a stray write shows up as
    // well.
    for (int r = 1; r <= GridLimit; ++r) {
        for (int c = 1; c <= GridLimit; ++c) {
            Cell before{};
            for (const Placed& p : placed) {
                if (p.at.row == r && p.at.col == c) {
                    before = p.cell;
                }
            }
            const Cell& now = s.cells.At(r, c, "test");
            if (!Same(now, before)) {
                out << "; (" << r << "," << c << ")=" << Describe(now);
            }
        }
    }
    for (int i = 1; i <= CrashLogCapacity; ++i) {
        const CrashEntry& e = s.crashLog.At(i, "test");
        // The position is tested along with the velocity; otherwise a crash from rest, logged as
        // 0,0,4,4, would go unseen.
        if (e.vx != 0 || e.vy != 0 || e.row != 0 || e.col != 0) {
            out << "; log" << i << "=" << e.vx << "," << e.vy << "," << e.row << "," << e.col;
        }
    }
    if (s.crashNext != 1) {
        out << "; crashNext=" << s.crashNext;
    }
    return out.str();
}

// A trial adds the acceleration, holds each component within -5 to 5 and moves only if neither is
// zero. Then (5, -5) plus (1, -1) is held at (5, -5) and leads from (3, 7) to (8, 2). The target
// must lie between row or column 1 and the last but one: (8, 3) plus (2, 1) is (10, 4), on the
// last of 10 rows, and is dropped without a crash.
TEST(TryMove, OutcomesOfTrials) {
    struct Case {
        const char* name;
        std::vector<Placed> cells;
        std::vector<Accel> accels;
        std::string changes;
    };
    // In the crash case (4, 3) holds (2, 3). The first trial makes it (1, 2), ends on the wall (5,
    // 5), logs the old velocity and zeroes the cell's. The second is then (-1, 0), with a zero
    // component, and does nothing. The third, (-1, 1), starts from rest and reaches (3, 4) with
    // step 3.
    const Case cases[] = {
        {"from rest a straight acceleration leaves a zero component",
         {{{3, 3}, {0, 0, 1, false}}},
         {{-1, 0}, {0, -1}, {0, 1}, {1, 0}},
         "nv=1,0"},
        {"from rest a diagonal acceleration moves to the diagonal neighbour",
         {{{3, 3}, {0, 0, 1, false}}},
         {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}},
         "nv=1,1; (2,2)=-1,-1,2; (2,4)=-1,1,2; (4,2)=1,-1,2; (4,4)=1,1,2"},
        {"from (1, 1) only three of the eight accelerations move",
         {{{2, 6}, {1, 1, 2, false}}},
         {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}},
         "nv=2,2; (3,8)=1,2,3; (4,7)=2,1,3; (4,8)=2,2,3"},
        {"the clamp holds each component within 5",
         {{{3, 7}, {5, -5, 2, false}}},
         {{1, -1}, {-1, 1}},
         "nv=4,-4; (7,3)=4,-4,3; (8,2)=5,-5,3"},
        {"two accelerations clamped onto one cell: the first admits it",
         {{{3, 3}, {5, 4, 2, false}}},
         {{0, 1}, {1, 1}},
         "nv=5,5; (8,8)=5,5,3"},
        {"a wall on the last row is out of bounds, not a crash",
         {{{8, 3}, {1, 1, 2, false}}},
         {{1, 0}},
         "nv=2,1"},
        {"a wall on the last column is out of bounds, not a crash",
         {{{3, 8}, {1, 1, 2, false}}},
         {{0, 1}},
         "nv=1,2"},
        {"row 0 is out of bounds", {{{2, 3}, {-1, -1, 2, false}}}, {{-1, 0}}, "nv=-2,-1"},
        {"column 0 is out of bounds", {{{3, 2}, {-1, -1, 2, false}}}, {{0, -1}}, "nv=-1,-2"},
        {"an open cell on row 1 is admitted",
         {{{2, 3}, {0, 0, 1, false}}},
         {{-1, -1}},
         "nv=-1,-1; (1,2)=-1,-1,2"},
        {"an open cell on column 1 is admitted",
         {{{3, 2}, {0, 0, 1, false}}},
         {{-1, -1}},
         "nv=-1,-1; (2,1)=-1,-1,2"},
        {"a reached cell keeps its step and velocity",
         {{{3, 3}, {0, 0, 1, false}}, {{4, 4}, {2, 3, 7, false}}},
         {{1, 1}},
         "nv=1,1"},
        {"a crash logs the velocity before the trial and stops the car",
         {{{4, 3}, {2, 3, 2, false}}},
         {{-1, -1}, {-1, 0}, {-1, 1}},
         "nv=-1,1; (3,4)=-1,1,3; (4,3)=0,0,2,crashed; log1=2,3,4,3; crashNext=2"},
        {"a first crash from rest logs (0, 0)",
         {{{4, 4}, {0, 0, 2, false}}},
         {{1, 1}},
         "nv=1,1; (4,4)=0,0,2,crashed; log1=0,0,4,4; crashNext=2"},
        {"a cell that crashed before logs nothing more",
         {{{4, 4}, {0, 0, 2, true}}},
         {{1, 1}},
         "nv=1,1"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RaceState> s;
        // The assignment does not happen when a trial stops, so the pointer stays null; the check
        // below has to leave the test before it is used.
        test::Outcome o = Capture([&] { s = Trials(c.cells, c.accels); });
        ASSERT_FALSE(o.halted) << c.name << ": " << o.output;
        EXPECT_EQ(Changes(*s, c.cells), c.changes) << c.name;
    }
}

TEST(TryMove, ACellCrashingThreeTimesIsLoggedOnce) {
    // (4, 4) arrived with (2, -3). Its first trial ends on the wall (5, 2); from rest the next two
    // end on the walls (3, 3) and (3, 5).
    auto s =
        TrackState({"XXXXXXX", "X.....X", "X.X.X.X", "X.....X", "XX....X", "X.....X", "XXXXXXX"});
    s->cells.At(4, 4, "test") = Cell{2, -3, 2, false};
    s->curRow = 4;
    s->curCol = 4;
    for (Accel a : {Accel{-1, 1}, Accel{-1, -1}, Accel{-1, 1}}) {
        s->dvx = a.dvx;
        s->dvy = a.dvy;
        TryMove(*s);
    }
    // The step survives the crashes. Without the zeroed velocity the second trial would have used
    // (1, -4) and left the grid at column 0 instead of hitting (3, 3).
    EXPECT_EQ(Describe(s->cells.At(4, 4, "test")), "0,0,2,crashed");
    EXPECT_EQ(test::LogEntries(*s), std::vector<std::string>{"2,-3,4,4"});
    EXPECT_EQ(s->crashNext, 2);
}

TEST(TryMove, StopsOnAStepBeyond255) {
    auto s = TrackState(kField);
    // The successor would need step 256, one more than the step can hold.
    s->cells.At(3, 3, "test") = Cell{0, 0, 255, false};
    s->curRow = 3;
    s->curCol = 3;
    s->dvx = 1;
    s->dvy = 1;
    test::Outcome o = Capture([&] { TryMove(*s); });
    EXPECT_EQ(o.output, "Runtime error 201 at TryMove (step range).\r\n");
    // The range check comes before the store, so the target is still untouched.
    EXPECT_EQ(Describe(s->cells.At(4, 4, "test")), "0,0,0");

    // Only an admission makes a successor: a crash from step 255 goes through.
    s->cells.At(4, 4, "test") = Cell{0, 0, 255, false};
    s->curRow = 4;
    s->curCol = 4;
    o = Capture([&] { TryMove(*s); });
    EXPECT_FALSE(o.halted) << o.output;
    EXPECT_EQ(test::LogEntries(*s), std::vector<std::string>{"0,0,4,4"});
}

TEST(TryMove, TheFirstCrashOfTheThousandAndFirstCellStops) {
    auto s = TrackState(kField);
    for (Int16 i = 1; i <= 999; ++i) {
        // The filler entries are nonzero and differ by row, leaving slot 1000 as the only free
        // one.
        s->crashLog.At(i, "test") = CrashEntry{1, 1, i, 1};
    }
    s->crashNext = 1000;
    // (3, 3) moving with (1, 1): acceleration (1, 1) ends on the wall (5, 5).
    auto crashFrom33 = [&] {
        s->curRow = 3;
        s->curCol = 3;
        s->dvx = 1;
        s->dvy = 1;
        return Capture([&] { TryMove(*s); });
    };

    s->cells.At(3, 3, "test") = Cell{1, 1, 2, false};
    EXPECT_FALSE(crashFrom33().halted);
    EXPECT_EQ(test::LogEntries(*s).back(), "1,1,3,3");
    // The last slot is filled and the index now points one past the log. That alone is no error;
    // only the next write is.
    EXPECT_EQ(s->crashNext, 1001);

    // Placed anew without the crashed flag, so that this counts as another cell's first crash.
    s->cells.At(3, 3, "test") = Cell{1, 1, 2, false};
    test::Outcome o = crashFrom33();
    EXPECT_EQ(o.output, "Runtime error 201 at TryMove (crash log index).\r\n");
    // Shows the order of the steps in a crash: the flag is set before the log is written, the
    // velocity is zeroed after it. The stop falls in between and leaves (1, 1) with the flag set.
    EXPECT_EQ(Describe(s->cells.At(3, 3, "test")), "1,1,2,crashed");
    EXPECT_EQ(s->crashNext, 1001);
    EXPECT_EQ(test::LogEntries(*s).size(), 1000u);
    EXPECT_EQ(test::LogEntries(*s).back(), "1,1,3,3");

    // A cell that has crashed before needs no entry: a full log does not stop it.
    o = crashFrom33();
    EXPECT_FALSE(o.halted) << o.output;
    // The velocity left by the stop leads to the same wall again; with the flag set the log is
    // skipped, and this time the zeroing is reached.
    EXPECT_EQ(Describe(s->cells.At(3, 3, "test")), "0,0,2,crashed");
    EXPECT_EQ(s->crashNext, 1001);
}

TEST(HasOpenNeighbour, AnyOneUnreachedNonWallNeighbourIsOpen) {
    // Around (3, 3): neighbours that are walls or reached cells, then each one in turn opened
    // with each character that is not a wall.
    const GridPos around[] = {{4, 4}, {4, 3}, {4, 2}, {3, 2}, {3, 4}, {2, 4}, {2, 3}, {2, 2}};
    // Builds a new state on each call, so that an opened neighbour does not carry over into the
    // next round.
    auto closed = [&] {
        auto s = TrackState({"XXXXX", "X...X", "X...X", "X...X", "XXXXX"});
        for (std::size_t k = 0; k < 8; ++k) {
            // Walls and reached cells alternate, so both reasons for being closed are covered: (4,
            // 4) is a wall with step 0, (4, 3) is open ground with step 2.
            if (k % 2 == 0) {
                s->map.At(around[k].row, around[k].col, "test") = WallChar;
            } else {
                s->cells.At(around[k].row, around[k].col, "test").step = 2;
            }
        }
        s->cells.At(3, 3, "test").step = 1;
        s->curRow = 3;
        s->curCol = 3;
        return s;
    };
    EXPECT_FALSE(HasOpenNeighbour(*closed()));
    for (std::size_t k = 0; k < 8; ++k) {
        for (char open : {'S', 'C', '.', ':', '\0'}) {
            auto s = closed();
            s->map.At(around[k].row, around[k].col, "test") = open;
            // Both the character and the step are set, because either one alone can keep a
            // neighbour closed.
            s->cells.At(around[k].row, around[k].col, "test").step = 0;
            EXPECT_TRUE(HasOpenNeighbour(*s))
                << "neighbour " << k + 1 << " holding byte " << int{open};
        }
    }

    // Beyond the last row and column the grid holds the byte 0, which is open.
    auto corner = TrackState({"XXX", "XXX", "XXS"});
    // The three neighbours inside the track are walls, so only row 4 or column 4 can make the
    // answer true.
    corner->curRow = 3;
    corner->curCol = 3;
    EXPECT_TRUE(HasOpenNeighbour(*corner));
}

// The neighbours inside the grid are all open, yet the call stops: an open one does not spare it
// the index 0. Callers must keep to row and column 2 or more, although TryMove admits cells on row
// 1 and column 1.
TEST(HasOpenNeighbour, ACellOnTheFirstRowOrColumnStops) {
    for (GridPos at : {GridPos{1, 3}, GridPos{3, 1}}) {
        auto s = TrackState({".....", ".....", ".....", ".....", "....."});
        s->curRow = at.row;
        s->curCol = at.col;
        test::Outcome o = Capture([&] { HasOpenNeighbour(*s); });
        EXPECT_EQ(o.output, "Runtime error 201 at HasOpenNeighbour (neighbour cell index).\r\n")
            << "(" << at.row << ", " << at.col << ")";
    }
}

}  // namespace
}  // namespace gridrace
