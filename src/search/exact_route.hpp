// The exact route: a shortest route under the move rules, the same one every time.
#pragma once

#include <optional>
#include <vector>

#include "driver/race_state.hpp"

namespace gridrace {

// One move of a route: the velocity the car moves with, as a route file line gives it.
struct Move {
    Int16 vx;
    Int16 vy;
};

struct ExactRoute {
    std::vector<Move> moves;     // in order from the start; the last one lands on a "C"
    std::vector<GridPos> cells;  // the start, then the cell each move reaches: moves + 1 cells
};

// The canonical shortest route on the loaded map (`map`, `rows`, `cols` and `start` are read;
// nothing of `s` is written), over states (row, column, vx, vy) from the start standing still.
//
// From a state, each acceleration of the trial order of the search gives one outcome. None when
// a component of the new velocity (clamped to -MaxSpeed..MaxSpeed) is 0 or the destination lies
// outside rows 1..rows-1 and columns 1..cols-1. A crash when the destination holds "X": the car
// stays where it is with velocity (0, 0), which costs no move (and is none when the car already
// stands still). Otherwise a move onto the destination, which ends the route on a "C".
//
// Of all shortest routes this is the one that, at every state, takes the first acceleration in
// trial order whose outcome still lies on a shortest route. Returns nothing when no route exists
// or the map has no start. The working memory is allocated here, for the call alone.
std::optional<ExactRoute> FindExactRoute(const RaceState& s);

}  // namespace gridrace
