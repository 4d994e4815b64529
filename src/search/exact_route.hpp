// The exact route: a shortest route under the move rules, the same one every time.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "driver/race_state.hpp"

namespace gridrace {

class SearchObserver;

// One move of a route: the velocity the car moves with, as a route file line gives it.
struct Move {
    Int16 vx;
    Int16 vy;
};

// A state of the exact route: the car's cell and velocity.
struct CarState {
    GridPos pos;
    Int16 vx;
    Int16 vy;
};

enum class OutcomeKind { None, Crash, Move };

// What one acceleration does from a state. For Move, `to` is the landing and `finish` tells
// whether it holds "C"; for Crash, `to` is the same cell standing still; for None, `to` is `from`.
// `aim` is the cell the new velocity leads to: the landing of a move, the wall of a crash; for
// None, `from`'s cell.
struct MoveOutcome {
    OutcomeKind kind;
    CarState to;
    bool finish;
    GridPos aim;
};

// Cells that count as walls for landing, beside the map's own "X" (the cells other cars stand
// on, say). Empty for the map alone.
using BlockedCells = std::span<const GridPos>;

// The outcome of acceleration TrialOrder[trial] from `from` on the loaded map (`map`, `rows` and
// `cols` are read). None when a component of the new velocity (clamped to -MaxSpeed..MaxSpeed)
// is 0 or the destination lies outside rows 1..rows-1 and columns 1..cols-1. A crash when the
// destination holds "X" or is one of `blocked`: the car stays where it is with velocity (0, 0),
// which costs no move (and is none when the car already stands still). Otherwise a move onto the
// destination.
MoveOutcome OutcomeOf(const RaceState& s, const CarState& from, int trial,
                      BlockedCells blocked = {});

struct ExactRoute {
    std::vector<Move> moves;     // in order from the start; the last one lands on a "C"
    std::vector<GridPos> cells;  // the start, then the cell each move reaches: moves + 1 cells
    int firstTrial = 0;          // the place in TrialOrder of the first step, a move or a crash
    std::size_t crashes = 0;     // the crashes on the way, which are no moves
};

// The canonical shortest route on the loaded map (`map`, `rows`, `cols` and `start` are read;
// nothing of `s` is written), over states (row, column, vx, vy) from the start standing still.
//
// From a state, each acceleration of the trial order of the search gives one outcome, that of
// OutcomeOf; a move onto a "C" ends the route.
//
// Of all shortest routes this is the one that, at every state, takes the first acceleration in
// trial order whose outcome still lies on a shortest route. Returns nothing when no route exists
// or the map has no start. The working memory is sized by the largest map searched so far and
// kept for the next call; one search runs at a time.
std::optional<ExactRoute> FindExactRoute(const RaceState& s);
// The same, telling `observer` the cells that each number of moves reaches first.
std::optional<ExactRoute> FindExactRoute(const RaceState& s, SearchObserver* observer);
// The same from any state `from` on the map, with `blocked` walls for landing as for OutcomeOf:
// the route's cells begin with from's cell. Nothing when the state lies off the map or has a
// velocity that no move gives (one component 0, or beyond MaxSpeed).
std::optional<ExactRoute> FindExactRoute(const RaceState& s, const CarState& from,
                                         BlockedCells blocked, SearchObserver* observer = nullptr);

}  // namespace gridrace
