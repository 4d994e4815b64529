// The route search: one move trial, the open-neighbour test and the search rounds.
#pragma once

#include "driver/race_state.hpp"

namespace gridrace {

// One trial of the acceleration (dvx, dvy) from the current cell (curRow, curCol).
void TryMove(RaceState& s);

// True when one of the eight neighbours of the current cell is unreached and not a wall.
bool HasOpenNeighbour(RaceState& s);

// Search rounds from the seeded start until a finish cell has been expanded; sets finish.
void SearchRoute(RaceState& s);

}  // namespace gridrace
