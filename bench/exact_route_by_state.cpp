// Kept as it was, but for its name.
#include "exact_route_by_state.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "search/search.hpp"

namespace gridrace {

namespace {

constexpr int kSpeeds = 2 * MaxSpeed + 1;  // -5..5
constexpr int kVelocities = kSpeeds * kSpeeds;
constexpr int kStanding = MaxSpeed * kSpeeds + MaxSpeed;  // the velocity (0, 0)
constexpr int kTrials = sizeof TrialOrder / sizeof TrialOrder[0];
constexpr std::int32_t kUnreached = -1;
// Around the map, a margin as wide as the longest move: a destination outside the map then
// lies in the margin, where no cell is a landing.
constexpr int kMargin = MaxSpeed;

enum class Kind : std::uint8_t { None, Crash, Move, Finish };

struct Outcome {
    Kind kind;
    std::int32_t to;  // the state it leads to; for Finish the landing, which is no state
};

// The states of one map, (position, velocity) numbered position * kVelocities + velocity, the
// positions numbered row by row over the map, the velocities (vx + 5) * 11 + (vy + 5); what each
// acceleration does from a state, and which states a move into a state can come from.
class StateSpace {
  public:
    explicit StateSpace(const RaceState& s)
        : rows_(s.rows), cols_(s.cols), width_(cols_ + 2 * kMargin),
          kinds_(static_cast<std::size_t>((rows_ + 2 * kMargin) * width_), Kind::None),
          padded_(static_cast<std::size_t>(rows_ * cols_)), position_(kinds_.size(), -1) {
        for (int r = 1; r <= rows_; ++r) {
            for (int c = 1; c <= cols_; ++c) {
                const std::size_t at =
                    static_cast<std::size_t>((r - 1 + kMargin) * width_ + (c - 1 + kMargin));
                padded_[static_cast<std::size_t>((r - 1) * cols_ + (c - 1))] =
                    static_cast<std::int32_t>(at);
                position_[at] = (r - 1) * cols_ + (c - 1);
                // Moves land on rows 1..rows-1 and columns 1..cols-1 only.
                if (r < rows_ && c < cols_) {
                    const char ch = s.map.At(r, c, "FindExactRouteByState (map index)");
                    kinds_[at] = ch == WallChar     ? Kind::Crash
                                 : ch == FinishChar ? Kind::Finish
                                                    : Kind::Move;
                }
            }
        }
        for (int v = 0; v < kVelocities; ++v) {
            for (int a = 0; a < kTrials; ++a) {
                const int vx = std::clamp<int>(v / kSpeeds - MaxSpeed + TrialOrder[a].dvx,
                                               -MaxSpeed, MaxSpeed);
                const int vy = std::clamp<int>(v % kSpeeds - MaxSpeed + TrialOrder[a].dvy,
                                               -MaxSpeed, MaxSpeed);
                const int w = (vx + MaxSpeed) * kSpeeds + (vy + MaxSpeed);
                next_[Index(v)][Index(a)] =
                    Velocity{vx != 0 && vy != 0 ? w : -1, vx * width_ + vy};
                auto& from = from_[Index(w)];
                if (vx != 0 && vy != 0 && std::find(from.begin(), from.end(), v) == from.end()) {
                    from.push_back(v);
                }
            }
        }
    }

    int Size() const { return rows_ * cols_ * kVelocities; }

    std::int32_t Standing(GridPos p) const {
        return ((p.row - 1) * cols_ + (p.col - 1)) * kVelocities + kStanding;
    }

    std::int32_t StateOf(const CarState& c) const {
        return ((c.pos.row - 1) * cols_ + (c.pos.col - 1)) * kVelocities +
               (c.vx + MaxSpeed) * kSpeeds + (c.vy + MaxSpeed);
    }

    static bool IsStanding(std::int32_t state) { return state % kVelocities == kStanding; }

    Outcome Try(std::int32_t state, int trial) const {
        const int position = state / kVelocities, v = state % kVelocities;
        const Velocity next = next_[Index(v)][Index(trial)];
        if (next.index < 0) {
            return Outcome{Kind::None, state};
        }
        const std::size_t at = Index(padded_[Index(position)] + next.step);
        switch (kinds_[at]) {
            case Kind::None:
                break;
            case Kind::Crash:
                // A crash stops the car where it stands; standing, it changes nothing.
                if (v != kStanding) {
                    return Outcome{Kind::Crash, position * kVelocities + kStanding};
                }
                break;
            case Kind::Move:
            case Kind::Finish:
                return Outcome{kinds_[at], position_[at] * kVelocities + next.index};
        }
        return Outcome{Kind::None, state};
    }

    // Calls visit(s) for every state s from which one acceleration moves the car into `state`
    // or, when `state` is a landing on a "C", onto that landing (with the same velocity).
    template <typename Visit>
    void ForEachMoveInto(std::int32_t state, Visit visit) const {
        const int position = state / kVelocities, w = state % kVelocities;
        const std::int32_t source = position_[Index(padded_[Index(position)] - Step(w))];
        if (source >= 0) {
            for (const int v : from_[Index(w)]) {
                visit(source * kVelocities + v);
            }
        }
    }

  private:
    template <typename T>
    static std::size_t Index(T i) {
        return static_cast<std::size_t>(i);
    }
    // The move of velocity w in cells of the padded grid.
    int Step(int w) const { return (w / kSpeeds - MaxSpeed) * width_ + (w % kSpeeds - MaxSpeed); }

    int rows_, cols_, width_;
    std::vector<Kind> kinds_;             // per cell of the padded grid: what landing there is
    std::vector<std::int32_t> padded_;    // per position: its cell of the padded grid
    std::vector<std::int32_t> position_;  // per cell of the padded grid: its position, or -1
    struct Velocity {
        int index;  // -1 for a component 0
        int step;   // the move it makes in cells of the padded grid
    };
    // Per velocity and trial the new velocity.
    std::array<std::array<Velocity, kTrials>, kVelocities> next_{};
    // Per new velocity the velocities that one trial turns into it.
    std::array<std::vector<int>, kVelocities> from_;
};

}  // namespace

// Three passes. Forward, breadth first and layer by layer, the fewest moves from the start to
// every state (a crash joins the layer it starts from), up to the first layer from which a move
// lands on a "C": that layer + 1 is the length of a shortest route. Backward from those landings,
// which states lie on a shortest route: a state of layer k does when one of its outcomes lands on
// a "C" (k being the last layer), moves to such a state of layer k + 1, or crashes into such a
// state of layer k. Last, the walk from the start that takes the first outcome in trial order
// that stays on a shortest route.
std::optional<ExactRoute> FindExactRouteByState(const RaceState& s) {
    if (s.start.row < 1 || s.start.row > s.rows || s.start.col < 1 || s.start.col > s.cols) {
        return std::nullopt;
    }
    const StateSpace space(s);
    const std::int32_t start = space.Standing(s.start);

    std::vector<std::int32_t> layer(static_cast<std::size_t>(space.Size()), kUnreached);
    std::vector<std::int32_t> current, next{start};
    std::vector<std::int32_t> landings;  // on a "C", from the last layer
    layer[static_cast<std::size_t>(start)] = 0;
    int length = 0;  // of a shortest route; 0 while none is known
    for (int k = 0; !next.empty() && length == 0; ++k) {
        current.swap(next);
        next.clear();
        // Crashes append to the layer while it is scanned.
        for (std::size_t i = 0; i < current.size(); ++i) {
            const std::int32_t here = current[i];
            for (int trial = 0; trial < kTrials; ++trial) {
                const Outcome o = space.Try(here, trial);
                if (o.kind == Kind::Finish) {
                    length = k + 1;
                    landings.push_back(o.to);
                } else if (o.kind != Kind::None) {
                    std::int32_t& toLayer = layer[static_cast<std::size_t>(o.to)];
                    if (toLayer == kUnreached) {
                        toLayer = o.kind == Kind::Crash ? k : k + 1;
                        (o.kind == Kind::Crash ? current : next).push_back(o.to);
                    }
                }
            }
        }
    }
    if (length == 0) {
        return std::nullopt;
    }

    current = {};
    next = {};

    std::vector<bool> onRoute(static_cast<std::size_t>(space.Size()), false);
    std::vector<std::int32_t> found;  // on a shortest route, each state once
    // Marks `from` when it lies in layer k and one of its trials has the outcome (kind, to).
    auto mark = [&](std::int32_t from, int k, Kind kind, std::int32_t to) {
        if (layer[static_cast<std::size_t>(from)] != k || onRoute[static_cast<std::size_t>(from)]) {
            return;
        }
        for (int trial = 0; trial < kTrials; ++trial) {
            const Outcome o = space.Try(from, trial);
            if (o.kind == kind && o.to == to) {
                onRoute[static_cast<std::size_t>(from)] = true;
                found.push_back(from);
                return;
            }
        }
    };
    std::sort(landings.begin(), landings.end());
    landings.erase(std::unique(landings.begin(), landings.end()), landings.end());
    for (const std::int32_t landing : landings) {
        space.ForEachMoveInto(landing, [&](std::int32_t from) {
            mark(from, length - 1, Kind::Finish, landing);
        });
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::int32_t to = found[i];
        const int k = layer[static_cast<std::size_t>(to)];
        if (StateSpace::IsStanding(to)) {
            // Every moving state of the same cell that can crash, in the same layer.
            const std::int32_t cell = to - to % kVelocities;
            for (std::int32_t v = 0; v < kVelocities; ++v) {
                mark(cell + v, k, Kind::Crash, to);
            }
        }
        if (k > 0) {
            space.ForEachMoveInto(to, [&](std::int32_t from) { mark(from, k - 1, Kind::Move, to); });
        }
    }

    ExactRoute route;
    route.cells.push_back(s.start);
    CarState at{s.start, 0, 0};
    for (int k = 0;;) {
        MoveOutcome o{OutcomeKind::None, at, false, at.pos};
        for (int trial = 0; trial < kTrials; ++trial) {
            o = OutcomeOf(s, at, trial);
            bool stays = false;
            if (o.kind == OutcomeKind::Move && o.finish) {
                stays = k + 1 == length;
            } else if (o.kind != OutcomeKind::None) {
                const auto to = static_cast<std::size_t>(space.StateOf(o.to));
                stays = layer[to] == (o.kind == OutcomeKind::Crash ? k : k + 1) && onRoute[to];
            }
            if (stays) {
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
