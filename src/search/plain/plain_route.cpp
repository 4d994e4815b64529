#include "search/plain/plain_route.hpp"

#include <vector>

#include "search/route_walk.hpp"
#include "search/search.hpp"
#include "search/search_observer.hpp"

namespace gridrace {

std::optional<ExactRoute> FindPlainExactRoute(const RaceState& s, SearchObserver* observer) {
    if (s.start.row < 1 || s.start.row > s.rows || s.start.col < 1 || s.start.col > s.cols) {
        return std::nullopt;
    }
    constexpr int kSpeeds = 2 * MaxSpeed + 1;
    auto index = [&](const CarState& c) {
        return static_cast<std::size_t>(
            (((c.pos.row - 1) * s.cols + (c.pos.col - 1)) * kSpeeds + (c.vx + MaxSpeed)) *
                kSpeeds +
            (c.vy + MaxSpeed));
    };
    const std::size_t states = static_cast<std::size_t>(s.rows * s.cols * kSpeeds * kSpeeds);

    // Forward: layer k holds the states first reached with k moves; a crash costs no move, so
    // its standing state joins the layer being scanned. Up to the first layer with a move onto
    // a "C": the route is one move longer.
    const CarState start{s.start, 0, 0};
    std::vector<int> layer(states, -1);
    std::vector<std::vector<CarState>> layers{{start}};
    layer[index(start)] = 0;
    int length = 0;
    // For the observer: per cell whether a state of the layers so far stands on it.
    std::vector<bool> cellReached(static_cast<std::size_t>(s.rows * s.cols), false);
    auto cell = [&](GridPos p) {
        return static_cast<std::size_t>((p.row - 1) * s.cols + (p.col - 1));
    };
    cellReached[cell(s.start)] = true;
    for (int k = 0; length == 0 && !layers[static_cast<std::size_t>(k)].empty(); ++k) {
        layers.emplace_back();
        std::vector<GridPos> landings;
        for (std::size_t i = 0; i < layers[static_cast<std::size_t>(k)].size(); ++i) {
            const CarState here = layers[static_cast<std::size_t>(k)][i];
            for (int trial = 0; trial < TrialCount; ++trial) {
                const MoveOutcome o = OutcomeOf(s, here, trial);
                if (o.kind == OutcomeKind::Move && o.finish) {
                    length = k + 1;
                    landings.push_back(o.to.pos);
                } else if (o.kind != OutcomeKind::None && layer[index(o.to)] < 0) {
                    const int to = o.kind == OutcomeKind::Crash ? k : k + 1;
                    layer[index(o.to)] = to;
                    layers[static_cast<std::size_t>(to)].push_back(o.to);
                }
            }
        }
        // The cells of the next layer's states (all moving so far) and the landings on a "C".
        std::vector<GridPos> reached = landings;
        for (const CarState& next : layers[static_cast<std::size_t>(k + 1)]) {
            reached.push_back(next.pos);
        }
        if (observer != nullptr && !reached.empty()) {
            std::vector<GridPos> first;
            for (const GridPos p : reached) {
                if (!cellReached[cell(p)]) {
                    cellReached[cell(p)] = true;
                    first.push_back(p);
                }
            }
            observer->MovesReached(k + 1, first);
        }
    }
    if (length == 0) {
        return std::nullopt;
    }

    // Whether an outcome from a state of layer k stays on a shortest route.
    std::vector<bool> onRoute(states, false);
    auto stays = [&](const MoveOutcome& o, int k) {
        if (o.kind == OutcomeKind::None) {
            return false;
        }
        if (o.finish) {
            return k + 1 == length;
        }
        const int to = o.kind == OutcomeKind::Crash ? k : k + 1;
        return layer[index(o.to)] == to && onRoute[index(o.to)];
    };
    // Backward: a state lies on a shortest route when one of its outcomes stays on one. Within a
    // layer, the standing states first: moving ones may crash into them.
    for (int k = length - 1; k >= 0; --k) {
        for (const bool standing : {true, false}) {
            for (const CarState& here : layers[static_cast<std::size_t>(k)]) {
                if ((here.vx == 0 && here.vy == 0) != standing) {
                    continue;
                }
                for (int trial = 0; trial < TrialCount; ++trial) {
                    if (stays(OutcomeOf(s, here, trial), k)) {
                        onRoute[index(here)] = true;
                    }
                }
            }
        }
    }

    return WalkCanonicalRoute(s, stays);
}

}  // namespace gridrace
