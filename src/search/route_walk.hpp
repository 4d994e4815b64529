// The walk that turns a search's shortest-route marks into the canonical route.
#pragma once

#include <utility>

#include "search/exact_route.hpp"
#include "search/search.hpp"

namespace gridrace {

// The route from `from` (outcomes with `blocked` walls for landing) that takes, at every state,
// the first outcome in trial order for which `stays(outcome, k)` holds, k being the moves made
// so far: the outcome leads to a state on a shortest route (a crash keeps k, a move takes
// k + 1), or it lands on a "C" as the route's last move. A crash is no move of the route.
// `stays` must hold for some outcome at every state the walk reaches, which a search that found
// a route guarantees.
template <typename Stays>
ExactRoute WalkCanonicalRoute(const RaceState& s, const CarState& from, BlockedCells blocked,
                              Stays&& stays) {
    ExactRoute route;
    route.cells.push_back(from.pos);
    CarState at = from;
    for (int k = 0;;) {
        MoveOutcome o{OutcomeKind::None, at, false, at.pos};
        int trial = 0;
        for (; trial < TrialCount; ++trial) {
            o = OutcomeOf(s, at, trial, blocked);
            if (stays(o, k)) {
                break;
            }
        }
        if (route.moves.empty() && route.crashes == 0) {
            route.firstTrial = trial;
        }
        at = o.to;
        if (o.kind == OutcomeKind::Crash) {
            ++route.crashes;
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

// The same from the start standing still, on the map alone.
template <typename Stays>
ExactRoute WalkCanonicalRoute(const RaceState& s, Stays&& stays) {
    return WalkCanonicalRoute(s, CarState{s.start, 0, 0}, {}, std::forward<Stays>(stays));
}

// The walk of a search that found shortest routes of `length` moves from `from` and marked the
// states on them: `onRoute(k, state)` tells whether a state that k moves reach lies on one.
template <typename OnRoute>
ExactRoute WalkMarkedRoute(const RaceState& s, const CarState& from, BlockedCells blocked,
                           int length, OnRoute&& onRoute) {
    return WalkCanonicalRoute(s, from, blocked, [&](const MoveOutcome& o, int k) {
        return o.kind == OutcomeKind::Crash  ? onRoute(k, o.to)
               : o.kind == OutcomeKind::None ? false
               : o.finish                    ? k + 1 == length
                                             : onRoute(k + 1, o.to);
    });
}

}  // namespace gridrace
