// The shortest route that the move rules allow, whatever order a search tries the moves in.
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

// Breadth-first search over position and velocity from `start` at velocity (0, 0) on the loaded
// map (`map`, `rows`, `cols`, `start`; nothing else of `s` is read). A move adds an acceleration
// of -1..1 to each component, never 0 to both, holds each component within -MaxSpeed..MaxSpeed,
// and is refused when a component becomes 0 or the destination lies outside rows 1..rows-1,
// columns 1..cols-1. A destination "X" is a crash: the car stays where it is with velocity
// (0, 0), and a crash is no move of the route. The route ends on the first "C" it lands on.
// Returns the moves of a shortest route, or nothing when no route exists (or `start` lies
// outside the map).
std::optional<std::vector<Move>> FindShortestRoute(const RaceState& s);

}  // namespace gridrace
