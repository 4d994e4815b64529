#include "search/exact_route.hpp"

#include <algorithm>
#include <cstdint>

#include "search/search.hpp"

namespace gridrace {

namespace {

constexpr int kSpeeds = 2 * MaxSpeed + 1;  // -5..5
constexpr int kVelocities = kSpeeds * kSpeeds;
constexpr std::int32_t kUnreached = -1;

struct Car {
    int row, col, vx, vy;
};

enum class Kind : std::uint8_t { None, Crash, Move, Finish };

struct Outcome {
    Kind kind;
    Car to;
};

// The states of one map: (row, column, vx, vy) numbered 0..Size()-1, and what each acceleration
// does from a state.
class StateSpace {
  public:
    explicit StateSpace(const RaceState& s) : rows_(s.rows), cols_(s.cols) {
        cells_.resize(static_cast<std::size_t>(rows_ * cols_));
        for (int r = 1; r <= rows_; ++r) {
            for (int c = 1; c <= cols_; ++c) {
                const char ch = s.map.At(r, c, "FindExactRoute (map index)");
                cells_[Position(r, c)] = ch == WallChar     ? Kind::Crash
                                         : ch == FinishChar ? Kind::Finish
                                                            : Kind::Move;
            }
        }
    }

    int Size() const { return rows_ * cols_ * kVelocities; }

    int Index(const Car& car) const {
        return Position(car.row, car.col) * kVelocities + (car.vx + MaxSpeed) * kSpeeds +
               (car.vy + MaxSpeed);
    }

    Car At(int index) const {
        const int position = index / kVelocities, velocity = index % kVelocities;
        return Car{position / cols_ + 1, position % cols_ + 1, velocity / kSpeeds - MaxSpeed,
                   velocity % kSpeeds - MaxSpeed};
    }

    Outcome Try(const Car& car, const Acceleration& a) const {
        const int vx = std::clamp<int>(car.vx + a.dvx, -MaxSpeed, MaxSpeed);
        const int vy = std::clamp<int>(car.vy + a.dvy, -MaxSpeed, MaxSpeed);
        if (vx == 0 || vy == 0) {
            return Outcome{Kind::None, car};
        }
        const int row = car.row + vx, col = car.col + vy;
        if (row < 1 || col < 1 || row >= rows_ || col >= cols_) {
            return Outcome{Kind::None, car};
        }
        const Kind kind = cells_[Position(row, col)];
        if (kind == Kind::Crash) {
            const bool standing = car.vx == 0 && car.vy == 0;
            return Outcome{standing ? Kind::None : Kind::Crash, Car{car.row, car.col, 0, 0}};
        }
        return Outcome{kind, Car{row, col, vx, vy}};
    }

  private:
    std::size_t Position(int row, int col) const {
        return static_cast<std::size_t>((row - 1) * cols_ + (col - 1));
    }

    int rows_, cols_;
    std::vector<Kind> cells_;  // per position: what landing there is (Crash for a wall)
};

}  // namespace

// Three passes. Forward, breadth first and layer by layer, the fewest moves from the start to
// every state (a crash joins the layer it starts from), up to the first layer from which a move
// lands on a "C": that layer + 1 is the length of a shortest route. Backward, layer by layer from
// there, which states lie on a shortest route: a state of layer k does when one of its outcomes
// lands on a "C" (k being the last layer), moves to such a state of layer k + 1, or crashes into
// such a state of layer k; the standing states of a layer are settled first, since the others
// crash into them, and they cannot crash. Last, the walk from the start that takes the first
// outcome in trial order that stays on a shortest route.
std::optional<ExactRoute> FindExactRoute(const RaceState& s) {
    if (s.start.row < 1 || s.start.row > s.rows || s.start.col < 1 || s.start.col > s.cols) {
        return std::nullopt;
    }
    const StateSpace space(s);
    const Car start{s.start.row, s.start.col, 0, 0};

    std::vector<std::int32_t> layer(static_cast<std::size_t>(space.Size()), kUnreached);
    std::vector<std::int32_t> reached;      // every reached state, layer by layer
    std::vector<std::size_t> layerBegin;    // where each layer begins in `reached`
    std::vector<std::int32_t> next{space.Index(start)};
    layer[static_cast<std::size_t>(next.front())] = 0;
    int length = 0;  // of a shortest route; 0 while none is known
    for (int k = 0; !next.empty() && length == 0; ++k) {
        layerBegin.push_back(reached.size());
        reached.insert(reached.end(), next.begin(), next.end());
        next.clear();
        // Crashes append to the layer while it is scanned.
        for (std::size_t i = layerBegin.back(); i < reached.size(); ++i) {
            const Car car = space.At(reached[i]);
            for (const Acceleration& a : TrialOrder) {
                const Outcome o = space.Try(car, a);
                if (o.kind == Kind::Finish) {
                    length = k + 1;
                } else if (o.kind == Kind::Crash || o.kind == Kind::Move) {
                    const std::int32_t to = space.Index(o.to);
                    std::int32_t& toLayer = layer[static_cast<std::size_t>(to)];
                    if (toLayer == kUnreached) {
                        toLayer = o.kind == Kind::Crash ? k : k + 1;
                        (o.kind == Kind::Crash ? reached : next).push_back(to);
                    }
                }
            }
        }
    }
    if (length == 0) {
        return std::nullopt;
    }
    layerBegin.push_back(reached.size());

    std::vector<bool> onRoute(static_cast<std::size_t>(space.Size()), false);
    // Whether the outcome of a state of layer k stays on a shortest route.
    auto staysShortest = [&](const Outcome& o, int k) {
        if (o.kind == Kind::Finish) {
            return k + 1 == length;
        }
        if (o.kind == Kind::None) {
            return false;
        }
        const auto to = static_cast<std::size_t>(space.Index(o.to));
        return layer[to] == (o.kind == Kind::Crash ? k : k + 1) && onRoute[to];
    };
    for (int k = length - 1; k >= 0; --k) {
        for (const bool standing : {true, false}) {
            for (std::size_t i = layerBegin[k]; i < layerBegin[k + 1]; ++i) {
                const Car car = space.At(reached[i]);
                if ((car.vx == 0 && car.vy == 0) != standing) {
                    continue;
                }
                for (const Acceleration& a : TrialOrder) {
                    if (staysShortest(space.Try(car, a), k)) {
                        onRoute[static_cast<std::size_t>(reached[i])] = true;
                        break;
                    }
                }
            }
        }
    }

    ExactRoute route;
    route.cells.push_back(s.start);
    Car car = start;
    for (int k = 0;;) {
        Outcome o{Kind::None, car};
        for (const Acceleration& a : TrialOrder) {
            o = space.Try(car, a);
            if (staysShortest(o, k)) {
                break;
            }
        }
        car = o.to;
        if (o.kind == Kind::Crash) {
            continue;
        }
        route.moves.push_back(Move{static_cast<Int16>(car.vx), static_cast<Int16>(car.vy)});
        route.cells.push_back(GridPos{static_cast<Int16>(car.row), static_cast<Int16>(car.col)});
        if (o.kind == Kind::Finish) {
            return route;
        }
        ++k;
    }
}

}  // namespace gridrace
