#include "search/search.hpp"

#include <cstdint>
#include <string_view>

#include "platform/halt.hpp"

namespace gridrace {

namespace {

struct Offset {
    Int16 row;
    Int16 col;
};

// The range stops of TryMove on the search's own bounds: the crash log holds 1000 cells, and a
// step (the moves down a cell's chain of admissions, + 1) fits in a byte. Either one makes the
// search give up instead of ending the program; a route may still exist.
constexpr Site kCrashLogIndex = "TryMove (crash log index)";
constexpr Site kStepRange = "TryMove (step range)";

// The eight neighbours of a cell, in the order the open-neighbour test reads them.
constexpr Offset kNeighbours[] = {{1, 1}, {1, 0},  {1, -1}, {0, -1},
                                  {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Holds a velocity component within -MaxSpeed..MaxSpeed, the upper bound tested first.
void ClampToMaxSpeed(Int16& v) {
    if (v > MaxSpeed) {
        v = MaxSpeed;
    }
    if (v < -MaxSpeed) {
        v = -MaxSpeed;
    }
}

// The move out of the current cell `here` ended on a wall: the car stays where it was and stops.
// Only a cell's first crash is logged: it holds the velocity the cell arrived with, which the
// route trace puts back, while every later one would log (0, 0) and fill the log with repeats.
// Returns true when the stop changed a velocity other than (0, 0).
bool Crash(RaceState& s, Cell& here) {
    const bool firstCrash = !here.crashed;
    here.crashed = true;
    if (firstCrash) {
        CrashEntry& entry = s.crashLog.At(s.crashNext, kCrashLogIndex);
        entry.vx = here.vx;
        entry.vy = here.vy;
        entry.row = s.curRow;
        entry.col = s.curCol;
        s.crashNext = Add16(s.crashNext, 1, "TryMove (crash log count)");
    }
    const bool wasMoving = here.vx != 0 || here.vy != 0;
    here.vx = 0;
    here.vy = 0;
    return wasMoving;
}

// TryMove. Returns true when the trial changed what a later trial can do: it admitted a cell, or
// a crash stopped a moving cell.
bool Trial(RaceState& s) {
    Cell& here = s.cells.At(s.curRow, s.curCol, "TryMove (current cell index)");
    s.nvx = Add16(here.vx, s.dvx, "TryMove (new row velocity)");
    ClampToMaxSpeed(s.nvx);
    s.nvy = Add16(here.vy, s.dvy, "TryMove (new column velocity)");
    ClampToMaxSpeed(s.nvy);

    // A velocity with either component 0 is not allowed: the car never moves along a row or a
    // column alone.
    if (s.nvx == 0) {
        return false;
    }
    if (s.nvy == 0) {
        return false;
    }

    // The destination must lie in rows 1..rows-1 and columns 1..cols-1: the last row and column
    // are never landed on, so a wall there is never crashed into.
    const Int16 row = Add16(s.curRow, s.nvx, "TryMove (destination row)");
    const Int16 col = Add16(s.curCol, s.nvy, "TryMove (destination column)");
    if (!(row > 0)) {
        return false;
    }
    if (!(col > 0)) {
        return false;
    }
    if (!(row < s.rows)) {
        return false;
    }
    if (!(col < s.cols)) {
        return false;
    }

    // First arrival wins: a reached cell keeps its step and velocity.
    bool admitted = false;
    Cell& there = s.cells.At(row, col, "TryMove (destination cell index)");
    if (there.step == 0 && s.map.At(row, col, "TryMove (destination map index)") != WallChar) {
        const Int16 step = Add16(here.step, 1, "TryMove (step)");
        there.step = Narrow<std::uint8_t>(step, kStepRange);
        there.vx = Narrow<std::int8_t>(s.nvx, "TryMove (row velocity range)");
        there.vy = Narrow<std::int8_t>(s.nvy, "TryMove (column velocity range)");
        admitted = true;
    }
    // Tested whatever happened above; a wall is never admitted.
    if (s.map.At(row, col, "TryMove (destination map index)") == WallChar) {
        return Crash(s, here);
    }
    return admitted;
}

}  // namespace

void TryMove(RaceState& s) {
    Trial(s);
}

bool HasOpenNeighbour(RaceState& s) {
    // All eight neighbours are read, also after an open one has been found; so a cell on the
    // first row or column always stops the program at its neighbour index 0.
    bool open = false;
    for (const Offset& n : kNeighbours) {
        const Int16 row = Add16(s.curRow, n.row, "HasOpenNeighbour (neighbour row)");
        const Int16 col = Add16(s.curCol, n.col, "HasOpenNeighbour (neighbour column)");
        if (s.cells.At(row, col, "HasOpenNeighbour (neighbour cell index)").step == 0 &&
            s.map.At(row, col, "HasOpenNeighbour (neighbour map index)") != WallChar) {
            open = true;
        }
    }
    return open;
}

namespace {

// The rounds until a finish cell is expanded or a round changes nothing; counts them in
// `count`.
SearchEnd Rounds(RaceState& s, SearchRounds& count) {
    for (;;) {
        // A round is one row-major scan. Admissions count at once: a cell admitted after the
        // scanned one is expanded later in the same round.
        bool changed = false;
        for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
            for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
                if (s.cells.At(s.curRow, s.curCol, "SearchRoute (cell index)").step == 0) {
                    continue;
                }
                if (!HasOpenNeighbour(s)) {
                    continue;
                }
                if (s.map.At(s.curRow, s.curCol, "SearchRoute (map index)") == FinishChar) {
                    s.finish = GridPos{s.curRow, s.curCol};
                }
                for (const Acceleration& a : TrialOrder) {
                    s.dvx = a.dvx;
                    s.dvy = a.dvy;
                    if (Trial(s)) {
                        changed = true;
                    }
                }
                ++count.expansions;
            }
        }
        ++count.rounds;
        // The round is always completed before the end test; finish is then the last finish
        // cell expanded in it.
        if (s.map.At(s.finish.row, s.finish.col, "SearchRoute (finish map index)") == FinishChar) {
            return SearchEnd::FinishExpanded;
        }
        // Only an admission or the stop of a moving cell changes what a round does. After a
        // round with neither, every later round would repeat it exactly.
        if (!changed) {
            return SearchEnd::Stagnant;
        }
    }
}

}  // namespace

SearchRounds RunSearchRounds(RaceState& s) {
    SearchRounds result{SearchEnd::FinishExpanded, 0, 0};
    try {
        result.end = Rounds(s, result);
    } catch (const RunTimeError& e) {
        const std::string_view site = e.Location();
        if (site == kCrashLogIndex) {
            result.end = SearchEnd::CrashLogFull;
        } else if (site == kStepRange) {
            result.end = SearchEnd::StepLimit;
        } else {
            throw;
        }
    }
    return result;
}

const char* GiveUpReason(SearchEnd end) {
    switch (end) {
        case SearchEnd::FinishExpanded:
            break;
        case SearchEnd::Stagnant:
            return "a whole round changes nothing";
        case SearchEnd::CrashLogFull:
            return "the crash log is full";
        case SearchEnd::StepLimit:
            return "a chain of its moves grows past 254";
    }
    return "";
}

SearchEnd SearchRoute(RaceState& s) {
    return RunSearchRounds(s).end;
}

}  // namespace gridrace
