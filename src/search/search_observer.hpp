// Who follows a search while it runs: told what each round of the search rounds admitted, and
// which cells the exact route's search reaches with each number of moves. The searches call it
// only when one is given; it changes nothing of what they do.
#pragma once

#include <span>

#include "map/map_grid.hpp"

namespace gridrace {

class SearchObserver {
public:
    virtual ~SearchObserver() = default;

    // Round `round` (from 1) of the search rounds has ended, having admitted `admitted`, in the
    // order of their admission, and stopped the cells `stopped` (a crash brought them from a
    // velocity back to a standstill), in the order of their crashes. A round that the search
    // gives up in the middle of (the crash log full, the step limit) ends there and is told too.
    virtual void RoundEnded(long round, std::span<const GridPos> admitted,
                            std::span<const GridPos> stopped) = 0;

    // The exact route's search has reached the states of `moves` moves (from 1); `reached` are
    // the cells that one of them stands on and that no state of fewer moves does, in no
    // particular order. The last count told is the route's length, or, when there is no route,
    // the most moves that reach a state never reached with fewer.
    virtual void MovesReached(int moves, std::span<const GridPos> reached) = 0;
};

}  // namespace gridrace
