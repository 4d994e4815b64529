// The walk that turns a search's shortest-route marks into the canonical route.
#pragma once

#include "search/exact_route.hpp"
#include "search/search.hpp"

namespace gridrace {

// The route from the start standing still that takes, at every state, the first outcome in
// trial order for which `stays(outcome, k)` holds, k being the moves made so far: the outcome
// leads to a state on a shortest route (a crash keeps k, a move takes k + 1), or it lands on a
// "C" as the route's last move. A crash is no move of the route. `stays` must hold for some
// outcome at every state the walk reaches, which a search that found a route guarantees.
template <typename Stays>
ExactRoute WalkCanonicalRoute(const RaceState& s, Stays&& stays) {
    ExactRoute route;
    route.cells.push_back(s.start);
    CarState at{s.start, 0, 0};
    for (int k = 0;;) {
        MoveOutcome o{OutcomeKind::None, at, false, at.pos};
        for (int trial = 0; trial < TrialCount; ++trial) {
            o = OutcomeOf(s, at, trial);
            if (stays(o, k)) {
                break;
            }
        }
        at = o.to;
        if (o.kind == OutcomeKind::Crash) {
            continue;
        }
        route.moves.push_back(Move{at.vx, at.vy});
        route.cells.push_back(at.pos);
        if (o.finish) {
            return route;
        }
        ++k;
    }
}

}  // namespace gridrace
