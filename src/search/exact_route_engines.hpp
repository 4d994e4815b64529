// The two searches behind FindExactRoute, which picks one for each call; the tests hold each of
// them to the plain search on their own.
#pragma once

#include <optional>

#include "search/exact_route.hpp"

namespace gridrace {

class SearchObserver;

// Whether the search row by row first makes sure that a finish is within reach: that some move
// of any velocity, from a cell that such moves reach from the state's cell, lands on a "C". Where
// none does, no route exists, and it answers so without reaching every state the car can reach.
enum class ReachCheck { Skip, First };

// The search over sets of cells kept row by row: any map, any state to start from, an observer
// or none.
std::optional<ExactRoute> FindExactRouteByRows(const RaceState& s, const CarState& from,
                                               BlockedCells blocked, SearchObserver* observer,
                                               ReachCheck check);

// Whether FindExactRoutePacked takes the map and the state: every cell a move can land on, with
// five bits between one row and the next, fits in 128 bits, and `from` stands on such a cell
// with a velocity that a move gives (or none). So a map of 10 x 10 (9 rows of 9 landings) does.
bool PackedSearchTakes(const RaceState& s, const CarState& from);

// The same route as FindExactRouteByRows for a map and state that PackedSearchTakes, each set of
// cells in one 128-bit word: a move is one shift of the word.
std::optional<ExactRoute> FindExactRoutePacked(const RaceState& s, const CarState& from,
                                               BlockedCells blocked);

}  // namespace gridrace
