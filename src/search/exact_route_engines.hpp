// The two searches behind FindExactRoute, which picks one for each call; the tests hold each of
// them to the plain search on their own.
#pragma once

#include <optional>

#include "search/exact_route.hpp"

namespace gridrace {

class SearchObserver;

// Whether the search row by row bounds the moves of a route: to the least number of moves from
// the state's cell to a "C" were every velocity allowed at every move, then to more. A state from
// which no route within the bound goes on is left out, which on most tracks leaves out most of
// them. With bounds, where no such moves reach a "C", no route exists, which it answers at once;
// OnLargeMaps bounds the moves only on a map of many landings, where that pays.
enum class Bounds { None, ByDistance, OnLargeMaps };

// The search over sets of cells kept row by row: any map, any state to start from, an observer
// or none.
std::optional<ExactRoute> FindExactRouteByRows(const RaceState& s, const CarState& from,
                                               BlockedCells blocked, SearchObserver* observer,
                                               Bounds bounds);

// Whether FindExactRoutePacked takes the map and the state: every cell a move can land on, with
// five bits between one row and the next, fits in 128 bits, and `from` stands on such a cell
// with a velocity that a move gives (or none). So a map of 10 x 10 (9 rows of 9 landings) does.
bool PackedSearchTakes(const RaceState& s, const CarState& from);

// The same route as FindExactRouteByRows for a map and state that PackedSearchTakes, each set of
// cells in one 128-bit word: a move is one shift of the word.
std::optional<ExactRoute> FindExactRoutePacked(const RaceState& s, const CarState& from,
                                               BlockedCells blocked);

}  // namespace gridrace
