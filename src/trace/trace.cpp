#include "trace/trace.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

#include "display/display.hpp"

namespace gridrace {

namespace {

// A route is at most 254 moves long: the start has step 1, a cell admitted from another gets
// that cell's step + 1, the finish has at most 255, and each move of the route raises the step by
// exactly one (a reached cell keeps the velocity that first reached it, so its predecessor on the
// route is the cell that admitted it).
inline constexpr long MaxRouteMoves = 254;

using RouteCells = RangeArray<GridPos, 1, MaxRouteMoves>;

// Puts a crashed cell's velocity back from the crash log; a crash left it at (0, 0). Every
// matching entry overwrites the one before, so the last one wins. The search logs only a cell's
// first crash, whose entry holds the velocity the cell arrived with. The log takes no entries
// after the search, so crashNext serves as the loop index over all of it, written entries or
// not: an unwritten entry is zero and matches no cell, as cells start at 1.
void RestoreCrashedVelocity(RaceState& s, Cell& cell) {
    for (s.crashNext = 1; s.crashNext <= CrashLogCapacity; ++s.crashNext) {
        const CrashEntry& entry = s.crashLog.At(s.crashNext, "TraceStep (crash log index)");
        if (entry.row == s.curRow && entry.col == s.curCol) {
            cell.vx = Narrow<std::int8_t>(entry.vx, "TraceStep (restored vx)");
            cell.vy = Narrow<std::int8_t>(entry.vy, "TraceStep (restored vy)");
        }
    }
}

// Walks back from the finish over the stored velocities to the start and notes every cell on
// the way, the finish first. Returns the number of moves.
long WalkBack(RaceState& s, RouteCells& route) {
    long moves = 0;
    GridPos at = s.finish;
    while (at.row != s.start.row || at.col != s.start.col) {
        ++moves;
        route.At(moves, "WriteRoute (route length)") = at;
        const Cell& cell = s.cells.At(at.row, at.col, "WriteRoute (cell index)");
        at.row = Sub16(at.row, cell.vx, "WriteRoute (row of the step back)");
        at.col = Sub16(at.col, cell.vy, "WriteRoute (column of the step back)");
    }
    return moves;
}

// Writes `value` in decimal at `at`, before `stop`, and returns the end of it. A number that does
// not fit is a range error; the line below has room for any two ints, so it never happens.
char* PutNumber(char* at, char* stop, int value) {
    const std::to_chars_result put = std::to_chars(at, stop, value);
    if (put.ec != std::errc{}) {
        RunError(RangeError, "WriteRoute (route line)");
    }
    return put.ptr;
}

}  // namespace

// "vx,vy" and CR LF: decimal, no spaces, no leading zeros, "-" before a negative number.
void WriteMove(TextFile& file, int vx, int vy, const char* location) {
    // A sign and the digits for each number, the comma, CR and LF.
    constexpr int NumberWidth = std::numeric_limits<int>::digits10 + 2;
    char line[2 * NumberWidth + 3];
    char* const stop = line + sizeof line;
    char* end = PutNumber(line, stop - 3, vx);
    *end++ = ',';
    end = PutNumber(end, stop - 2, vy);
    *end++ = CR;
    *end++ = LF;
    Write(file, std::string_view(line, static_cast<std::size_t>(end - line)), location);
}

void TraceLoop(RaceState& s, Platform& platform, ExactTrace* exact) {
    for (;;) {
        s.mouseRegs.ax = MouseReadButtons;
        RaiseInterrupt(platform.mouse, MouseInterrupt, s.mouseRegs);
        // Only the left button alone or the right button alone counts; two buttons together or
        // the middle button do nothing.
        if (s.mouseRegs.bx == LeftButton) {
            if (exact != nullptr) {
                ExactTraceStep(s, platform, *exact);
            } else {
                TraceStep(s, platform);
            }
        }
        if (s.mouseRegs.bx == RightButton) {
            return;
        }
    }
}

void TraceStep(RaceState& s, Platform& platform) {
    Cell& cell = s.cells.At(s.curRow, s.curCol, "TraceStep (cell index)");
    if (cell.crashed) {
        RestoreCrashedVelocity(s, cell);
    }
    // Both components come from the cell where the step begins: the row is held in nextRow
    // while the column moves.
    s.nextRow = Sub16(s.curRow, cell.vx, "TraceStep (row of the step back)");
    s.curCol = Sub16(s.curCol, cell.vy, "TraceStep (column of the step back)");
    s.curRow = s.nextRow;
    if (s.curRow == s.start.row && s.curCol == s.start.col) {
        WriteRoute(s, platform);
    }
}

// The route is found again by a walk back from the finish over the velocities that the trace's
// crash restores have put back. A trace that began at the finish undid exactly these moves. A
// later trace begins at the "C" cell where the pass before it stopped, the first "C" on this
// route; it undid the moves up to that cell, and the pass stops there again.
//
// Only the first pass writes the route file. The file is created once, before the trace, and
// this pass closes it; a later pass finds it closed and moves and paints without writing, so the
// file keeps the first route.
void WriteRoute(RaceState& s, Platform& platform) {
    RouteCells route;
    long moves = WalkBack(s, route);
    bool writing = s.textFile.mode != FileMode::Closed;
    for (long move = moves; move >= 1; --move) {
        const GridPos& reached = route.At(move, "WriteRoute (route length)");
        if (writing) {
            const Cell& cell = s.cells.At(reached.row, reached.col, "WriteRoute (cell index)");
            WriteMove(s.textFile, cell.vx, cell.vy);
        }
        s.curRow = reached.row;
        s.curCol = reached.col;
        DrawCell(s, platform.graphics, s.curCol, s.curRow, Red);
        if (s.map.At(s.curRow, s.curCol, "WriteRoute (map index)") == FinishChar) {
            break;
        }
    }
    if (writing) {
        Close(s.textFile, "WriteRoute (close route file)");
    }
}

// The walk back counts moves instead of comparing positions, since an exact route may pass the
// start again (after a crash there, for one). As with the search's route, only the first pass
// writes the route file; every pass paints, and leaves the trace on the route's last cell.
void ExactTraceStep(RaceState& s, Platform& platform, ExactTrace& exact) {
    --exact.at;
    s.curRow = exact.route.cells[exact.at].row;
    s.curCol = exact.route.cells[exact.at].col;
    if (exact.at != 0) {
        return;
    }
    const bool writing = s.textFile.mode != FileMode::Closed;
    for (std::size_t move = 0; move < exact.route.moves.size(); ++move) {
        if (writing) {
            WriteMove(s.textFile, exact.route.moves[move].vx, exact.route.moves[move].vy);
        }
        s.curRow = exact.route.cells[move + 1].row;
        s.curCol = exact.route.cells[move + 1].col;
        DrawCell(s, platform.graphics, s.curCol, s.curRow, Red);
    }
    if (writing) {
        Close(s.textFile, "WriteRoute (close route file)");
    }
    exact.at = exact.route.moves.size();
}

}  // namespace gridrace
