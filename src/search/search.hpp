// The route search: one move trial, the open-neighbour test and the search rounds.
#pragma once

#include "driver/race_state.hpp"

namespace gridrace {

// One trial of the acceleration (dvx, dvy) from the current cell (curRow, curCol).
void TryMove(RaceState& s);

// True when one of the eight neighbours of the current cell is unreached and not a wall.
bool HasOpenNeighbour(RaceState& s);

// Search rounds from the seeded start until a finish cell has been expanded; sets finish. When
// no finish cell can ever be expanded, the program ends with NoRouteHalt.
void SearchRoute(RaceState& s);

// How the rounds of a search ended, and how much work they did.
struct SearchRounds {
    bool finishExpanded;  // false: the last round changed nothing, so no finish can be expanded
    long rounds;          // complete rounds, the last one included
    long expansions;      // expanded cells, each one eight trials
};

// The rounds of SearchRoute; returns where SearchRoute ends with NoRouteHalt.
SearchRounds RunSearchRounds(RaceState& s);

}  // namespace gridrace
