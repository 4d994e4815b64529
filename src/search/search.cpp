#include "search/search.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/halt.hpp"
#include "search/search_observer.hpp"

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

// Holds a velocity component within -MaxSpeed..MaxSpeed (the upper bound tested first, which
// makes no difference), without a branch.
void ClampToMaxSpeed(Int16& v) {
    v = std::max<Int16>(std::min<Int16>(v, MaxSpeed), -MaxSpeed);
}

// What a trial changed; nothing when 0.
enum TrialEffect : unsigned {
    Admitted = 1,    // the destination was reached for the first time
    Stopped = 2,     // a crash stopped the moving current cell
    FirstCrash = 4,  // the current cell crashed for the first time: the crash log has its entry
};

// The move out of the current cell `here` ended on a wall: the car stays where it was and stops.
// Only a cell's first crash is logged: it holds the velocity the cell arrived with, which the
// route trace puts back, while every later one would log (0, 0) and fill the log with repeats.
unsigned Crash(RaceState& s, Cell& here) {
    unsigned effect = 0;
    if (!here.crashed) {
        here.crashed = true;
        CrashEntry& entry = s.crashLog.At(s.crashNext, kCrashLogIndex);
        entry.vx = here.vx;
        entry.vy = here.vy;
        entry.row = s.curRow;
        entry.col = s.curCol;
        s.crashNext = Add16(s.crashNext, 1, "TryMove (crash log count)");
        effect |= FirstCrash;
    }
    if (here.vx != 0 || here.vy != 0) {
        effect |= Stopped;
    }
    here.vx = 0;
    here.vy = 0;
    return effect;
}

// The first part of TryMove: the acceleration (dvx, dvy) and the new velocity under trial, from
// the velocity of the current cell `here`, as the program state keeps them.
void NewVelocity(RaceState& s, const Cell& here, Int16 dvx, Int16 dvy) {
    s.dvx = dvx;
    s.dvy = dvy;
    s.nvx = Add16(here.vx, dvx, "TryMove (new row velocity)");
    ClampToMaxSpeed(s.nvx);
    s.nvy = Add16(here.vy, dvy, "TryMove (new column velocity)");
    ClampToMaxSpeed(s.nvy);
}

// The accelerations (bit i for TrialOrder[i]) whose new velocity from (vx, vy) has no
// component 0: the only ones whose trial goes past the new velocity.
unsigned MovingAccelerations(Int16 vx, Int16 vy) {
    unsigned moving = 0;
    for (unsigned i = 0; i < std::size(TrialOrder); ++i) {
        Int16 nvx = static_cast<Int16>(vx + TrialOrder[i].dvx);
        Int16 nvy = static_cast<Int16>(vy + TrialOrder[i].dvy);
        ClampToMaxSpeed(nvx);
        ClampToMaxSpeed(nvy);
        moving |= static_cast<unsigned>((nvx != 0) & (nvy != 0)) << i;
    }
    return moving;
}

struct TrialOutcome {
    unsigned effects;  // TrialEffect bits
    GridPos reached;   // the cell admitted, with Admitted
};

// TryMove of the current cell `here` with the acceleration (dvx, dvy).
TrialOutcome Trial(RaceState& s, Cell& here, Int16 dvx, Int16 dvy) {
    NewVelocity(s, here, dvx, dvy);
    const Int16 nvx = s.nvx, nvy = s.nvy;

    // A velocity with either component 0 is not allowed: the car never moves along a row or a
    // column alone.
    if (nvx == 0 || nvy == 0) {
        return {};
    }

    // The destination must lie in rows 1..rows-1 and columns 1..cols-1: the last row and column
    // are never landed on, so a wall there is never crashed into.
    const Int16 row = Add16(s.curRow, nvx, "TryMove (destination row)");
    const Int16 col = Add16(s.curCol, nvy, "TryMove (destination column)");
    if (!(row > 0) || !(col > 0) || !(row < s.rows) || !(col < s.cols)) {
        return {};
    }

    // First arrival wins: a reached cell keeps its step and velocity. A wall is never admitted.
    Cell& there = s.cells.At(row, col, "TryMove (destination cell index)");
    if (s.map.At(row, col, "TryMove (destination map index)") == WallChar) {
        return {Crash(s, here), {}};
    }
    if (there.step != 0) {
        return {};
    }
    const Int16 step = Add16(here.step, 1, "TryMove (step)");
    there.step = Narrow<std::uint8_t>(step, kStepRange);
    there.vx = Narrow<std::int8_t>(nvx, "TryMove (row velocity range)");
    there.vy = Narrow<std::int8_t>(nvy, "TryMove (column velocity range)");
    return {Admitted, {row, col}};
}

}  // namespace

void TryMove(RaceState& s) {
    Trial(s, s.cells.At(s.curRow, s.curCol, "TryMove (current cell index)"), s.dvx, s.dvy);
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

// One bit for each column of a grid row, the column's number the bit's.
class RowBits {
public:
    bool Test(unsigned col) const { return (words_[col / 64] >> (col % 64) & 1) != 0; }
    void Set(unsigned col) { words_[col / 64] |= std::uint64_t{1} << (col % 64); }
    void Clear(unsigned col) { words_[col / 64] &= ~(std::uint64_t{1} << (col % 64)); }
    // The first column from `col` on whose bit is set; 0 when there is none.
    int Next(unsigned col) const {
        for (unsigned word = col / 64; word < kWords; ++word) {
            std::uint64_t bits = words_[word];
            if (word == col / 64) {
                bits &= ~std::uint64_t{0} << (col % 64);
            }
            if (bits != 0) {
                return static_cast<int>(word * 64) + std::countr_zero(bits);
            }
        }
        return 0;
    }
    // How many bits of the columns from..to - 1 are set; `last` is the last of them.
    int CountIn(unsigned from, unsigned to, unsigned& last) const {
        int count = 0;
        for (unsigned word = 0; word < kWords; ++word) {
            const unsigned low = word * 64;
            if (to <= low || from >= low + 64) {
                continue;
            }
            const unsigned a = std::max(from, low) - low, b = std::min(to, low + 64) - low;
            std::uint64_t bits = words_[word] & (~std::uint64_t{0} << a);
            if (b < 64) {
                bits &= (std::uint64_t{1} << b) - 1;
            }
            if (bits != 0) {
                count += std::popcount(bits);
                last = low + 63 - static_cast<unsigned>(std::countl_zero(bits));
            }
        }
        return count;
    }
    // The bits of col - 1, col and col + 1, in bits 0 to 2.
    unsigned Three(unsigned col) const {
        const unsigned first = col - 1;
        std::uint64_t bits = words_[first / 64] >> (first % 64);
        if (first % 64 > 61) {
            bits |= words_[first / 64 + 1] << (64 - first % 64);
        }
        return static_cast<unsigned>(bits & 7);
    }

private:
    static constexpr unsigned kWords = (GridLimit + 2 + 63) / 64;
    std::uint64_t words_[kWords] = {};
};

// What the rounds learn about cells, so that they can pass over work that can no longer change
// anything. Cells are only ever reached, never unreached, and the map does not change; so:
// - A reached cell without an open neighbour keeps none for good (closed): it is not tested
//   again, and never expanded.
// - An expansion that changed nothing (no cell admitted, no crash logged, no moving cell
//   stopped) would change nothing in any later round either (idle): the cell's own fields change
//   only through its own trials, which read nothing else but whether their destinations are
//   walls or reached, and a destination can only go from unreached to reached, which its trial
//   found it already was. Its trials are not run again; what they leave in the program state
//   (the last acceleration and new velocity under trial) is set as they would set it.
// - Such an idle cell inside the border that is no finish cell is not even visited (passed
//   over): its visit would only find it open, count an expansion and leave its last trial's
//   velocity in the state. Whether it is open changes only when a neighbour is reached, so that
//   is when it is tested again; the scan counts the passed-over cells that are open where it
//   passes them, and the velocity of the last one is put into the state before anything can
//   read it (the next visit, the end of the round).
// - Only the reached cells that are not closed (live) are visited: the scan of every other
//   cell changes nothing and cannot stop, as long as the scanned rows and columns lie in the
//   grid. When they do not, every cell is visited, and the scan stops where it leaves the grid.
// Every round thus ends in the very state that the full scan leaves, stops included.
class SweepMemory {
public:
    explicit SweepMemory(const RaceState& s)
        : inGrid_(s.rows <= GridLimit && s.cols <= GridLimit) {
        // The open cells are wanted as neighbours of the cells scanned, one row and column
        // beyond them.
        const int lastRow = std::min(s.rows + 1, int{GridLimit});
        const int lastCol = std::min(s.cols + 1, int{GridLimit});
        for (int row = 1; row <= lastRow; ++row) {
            for (int col = 1; col <= lastCol; ++col) {
                const bool reached = s.cells.At(row, col, "SearchRoute (cell index)").step != 0;
                if (reached && row <= s.rows && col <= s.cols) {
                    live_[row].Set(static_cast<unsigned>(col));
                }
                if (!reached && s.map.At(row, col, "SearchRoute (map index)") != WallChar) {
                    open_[row].Set(static_cast<unsigned>(col));
                }
            }
        }
    }

    // The scan stays in the grid: only live cells need a visit.
    bool InGrid() const { return inGrid_; }
    // The first live cell of `row` from column `col` on; 0 when there is none. Row and column in
    // 1..GridLimit.
    Int16 NextLive(Int16 row, Int16 col) const { return static_cast<Int16>(live_[row].Next(col)); }
    // Row and column have passed the grid's index test.
    bool Live(Int16 row, Int16 col) const { return live_[row].Test(col); }
    void Close(Int16 row, Int16 col) { live_[row].Clear(col); }
    bool Idle(Int16 row, Int16 col) const { return idle_[row].Test(col); }
    void SetIdle(Int16 row, Int16 col) { idle_[row].Set(col); }
    // An idle cell inside the border, no finish cell, found open: passed over from now on.
    void PassOver(Int16 row, Int16 col) {
        live_[row].Clear(col);
        passedOver_[row].Set(col);
    }
    // A trial admitted the cell: it is reached now, and no longer an open neighbour. A
    // passed-over neighbour that has no open neighbour left is closed.
    void Reached(Int16 row, Int16 col) {
        live_[row].Set(col);
        open_[row].Clear(col);
        for (Int16 r = row - 1; r <= row + 1; ++r) {
            for (unsigned bits = passedOver_[r].Three(col); bits != 0; bits &= bits - 1) {
                const Int16 c = static_cast<Int16>(col - 1 + std::countr_zero(bits));
                if (!OpenAround(r, c)) {
                    passedOver_[r].Clear(c);
                }
            }
        }
    }
    // The scan of `row` passes the columns from..to - 1: the passed-over cells among them are
    // expanded, as far as the count and the state go.
    void Pass(Int16 row, Int16 from, Int16 to, SearchRounds& count) {
        unsigned last = 0;
        const int passed = passedOver_[row].CountIn(from, to, last);
        if (passed != 0) {
            count.expansions += passed;
            pending_ = GridPos{row, static_cast<Int16>(last)};
        }
    }
    // Puts the velocity of the last trial of the last passed-over cell into the state, if no
    // expansion has come after it.
    void Settle(RaceState& s) {
        if (pending_.row != 0) {
            const Cell& cell = s.cells.At(pending_.row, pending_.col, "SearchRoute (cell index)");
            NewVelocity(s, cell, TrialOrder[std::size(TrialOrder) - 1].dvx,
                        TrialOrder[std::size(TrialOrder) - 1].dvy);
            pending_ = GridPos{0, 0};
        }
    }
    // HasOpenNeighbour of a cell whose neighbours all lie in the grid (row and column in
    // 2..GridLimit - 1), which cannot stop: the cell itself, reached, is not open.
    bool OpenAround(Int16 row, Int16 col) const {
        // All three rows every time: a branch between them would be a guess that fails often.
        return (open_[row - 1].Three(col) | open_[row].Three(col) | open_[row + 1].Three(col)) !=
               0;
    }

private:
    bool inGrid_;
    RowBits live_[GridLimit + 1];  // reached cells, not closed, in the rows and columns scanned
    RowBits open_[GridLimit + 1];  // cells neither reached nor walls
    RowBits idle_[GridLimit + 1];
    RowBits passedOver_[GridLimit + 1];  // idle cells found open, not visited
    GridPos pending_{0, 0};              // the last passed-over cell not yet settled; row 0: none
};

// The cells that a round admitted and stopped, for a search that is followed.
struct RoundCells {
    std::vector<GridPos> admitted;
    std::vector<GridPos> stopped;
};

// The visit of the current cell in a round's scan: the open-neighbour test, and the expansion
// with its eight trials. Sets `changed` when it admitted a cell or stopped a moving one. When
// `Noted`, it notes the cells it admits and the current cell when a crash stops it in `noted`;
// without, it is the visit of a search that
// nobody follows, which does no work for it at all.
template <bool Noted>
void Visit(RaceState& s, SweepMemory& memory, SearchRounds& count, bool& changed,
           RoundCells& noted) {
    const Int16 row = s.curRow, col = s.curCol;
    Cell& here = s.cells.At(row, col, "SearchRoute (cell index)");
    if (!memory.Live(row, col)) {
        return;
    }
    const bool inside = row > 1 && row < GridLimit && col > 1 && col < GridLimit;
    if (!(inside ? memory.OpenAround(row, col) : HasOpenNeighbour(s))) {
        memory.Close(row, col);
        return;
    }
    const bool finishCell = s.map.At(row, col, "SearchRoute (map index)") == FinishChar;
    if (finishCell) {
        s.finish = GridPos{row, col};
    }
    // What the last trial, (1, 1), leaves in the program state, unless it is run below.
    constexpr unsigned Last = std::size(TrialOrder) - 1;
    if (memory.Idle(row, col)) {
        NewVelocity(s, here, TrialOrder[Last].dvx, TrialOrder[Last].dvy);
        ++count.expansions;
        return;
    }
    // Only the trials that get past the new velocity are run: the others change nothing but
    // the acceleration and new velocity under trial, which the next trial overwrites.
    unsigned effects = 0;
    unsigned toRun = MovingAccelerations(here.vx, here.vy);
    bool lastRun = false;
    while (toRun != 0) {
        const unsigned i = static_cast<unsigned>(std::countr_zero(toRun));
        toRun &= toRun - 1;
        const TrialOutcome trial = Trial(s, here, TrialOrder[i].dvx, TrialOrder[i].dvy);
        if ((trial.effects & Admitted) != 0) {
            memory.Reached(trial.reached.row, trial.reached.col);
            if constexpr (Noted) {
                noted.admitted.push_back(trial.reached);
            }
        }
        if ((trial.effects & Stopped) != 0) {
            if constexpr (Noted) {
                noted.stopped.push_back(GridPos{row, col});
            }
            // The cell stands still now: the trials after this one start from (0, 0).
            toRun = MovingAccelerations(0, 0) & ~((2u << i) - 1);
        }
        effects |= trial.effects;
        lastRun = i == Last;
    }
    if (!lastRun) {
        NewVelocity(s, here, TrialOrder[Last].dvx, TrialOrder[Last].dvy);
    }
    // Counted once its trials are over: one that stops the search leaves it uncounted.
    ++count.expansions;
    // A crash that only logs a standing cell changes nothing that a later trial reads: it does
    // not count as a change of the round.
    if ((effects & (Admitted | Stopped)) != 0) {
        changed = true;
    }
    if (effects == 0) {
        if (memory.InGrid() && inside && !finishCell) {
            memory.PassOver(row, col);
        } else {
            memory.SetIdle(row, col);
        }
    }
}

// The rounds until a finish cell is expanded or a round changes nothing; counts them in
// `count`. With `Noted`, `noted` collects the cells of the round under way, and `observer` is
// told each round's end.
template <bool Noted>
SearchEnd Rounds(RaceState& s, SearchRounds& count, SearchObserver* observer,
                 RoundCells& noted) {
    SweepMemory memory(s);
    for (;;) {
        // A round is one row-major scan. Admissions count at once: a cell admitted after the
        // scanned one is expanded later in the same round.
        bool changed = false;
        for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
            if (!memory.InGrid()) {
                for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
                    Visit<Noted>(s, memory, count, changed, noted);
                }
                continue;
            }
            Int16 passed = 1;  // the columns before this one have been passed
            for (Int16 col = memory.NextLive(s.curRow, 1); col != 0 && col <= s.cols;
                 col = col < GridLimit ? memory.NextLive(s.curRow, col + 1) : 0) {
                memory.Pass(s.curRow, passed, col, count);
                passed = static_cast<Int16>(col + 1);
                memory.Settle(s);
                s.curCol = col;
                Visit<Noted>(s, memory, count, changed, noted);
            }
            memory.Pass(s.curRow, passed, static_cast<Int16>(s.cols + 1), count);
            // Where the scan of every column leaves it.
            s.curCol = static_cast<Int16>(std::max<Int16>(s.cols, 0) + 1);
        }
        memory.Settle(s);
        ++count.rounds;
        if constexpr (Noted) {
            observer->RoundEnded(count.rounds, noted.admitted, noted.stopped);
            noted.admitted.clear();
            noted.stopped.clear();
        }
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

SearchRounds RunSearchRounds(RaceState& s, SearchObserver* observer) {
    SearchRounds result{SearchEnd::FinishExpanded, 0, 0};
    RoundCells noted;
    try {
        result.end = observer != nullptr ? Rounds<true>(s, result, observer, noted)
                                         : Rounds<false>(s, result, observer, noted);
    } catch (const RunTimeError& e) {
        const std::string_view site = e.Location();
        if (site == kCrashLogIndex) {
            result.end = SearchEnd::CrashLogFull;
        } else if (site == kStepRange) {
            result.end = SearchEnd::StepLimit;
        } else {
            throw;
        }
        // The round given up in ends here, with what it admitted up to then.
        if (observer != nullptr) {
            observer->RoundEnded(result.rounds + 1, noted.admitted, noted.stopped);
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

SearchRounds RunSearchRounds(RaceState& s) {
    return RunSearchRounds(s, nullptr);
}

SearchEnd SearchRoute(RaceState& s) {
    return RunSearchRounds(s, nullptr).end;
}

SearchEnd SearchRoute(RaceState& s, SearchObserver* observer) {
    return RunSearchRounds(s, observer).end;
}

}  // namespace gridrace
