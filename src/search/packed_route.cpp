#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/exact_route_engines.hpp"
#include "search/route_walk.hpp"
#include "search/velocity_slots.hpp"

namespace gridrace {

namespace {

using namespace velocity_slots;

// A set of cells of a small map in one word: the landing of row r and column c (r in
// 1..rows-1, c in 1..cols-1) in bit (r - 1) * pitch + (c - 1), where the pitch leaves five
// bits after each row's cells. A move by a velocity is one shift of the word: by its rows times
// the pitch and its columns, so that a cell moved beyond its row's first or last column lands
// on one of the five bits between two rows, and one moved beyond the first or last row leaves
// the word or lands past the last row; none of those bits is a landing.
__extension__ typedef unsigned __int128 Set;

constexpr int kSetBits = 128;
constexpr int kGap = MaxSpeed;

// The set moved by `by` bits towards higher bits (lower ones when negative), |by| < kSetBits.
Set Moved(Set a, int by) { return by >= 0 ? a << by : a >> -by; }

bool Any(Set a) { return a != 0; }

// Per moving slot the moving slots whose trials turn into it, as a list; per slot those its
// trials turn it into, as a set.
struct Sources {
    std::array<std::array<int, TrialCount>, kMoving> moving{};
    std::array<int, kMoving> count{};
    std::array<SlotMask, kSlots> feeds{};

    Sources() {
        const VelocityTables& t = Tables();
        for (int w = 0; w < kMoving; ++w) {
            t.from[Index(w)].ForEach([&](int v) {
                feeds[Index(v)].Add(w);
                if (v != kStandingSlot) {
                    moving[Index(w)][Index(count[Index(w)]++)] = v;
                }
            });
        }
    }
    // The slots that the trials of `held` turn into.
    SlotMask Fed(SlotMask held) const {
        SlotMask fed;
        held.ForEach([&](int v) { fed |= feeds[Index(v)]; });
        return fed;
    }
};

const Sources& SourcesOf() {
    static const Sources sources;
    return sources;
}

int PitchOf(const RaceState& s) { return s.cols - 1 + kGap; }

using Layer = std::array<Set, kSlots>;

// The memory of the search, kept from one call to the next.
class PackedSearch {
  public:
    std::optional<ExactRoute> Find(const RaceState& s, const CarState& from,
                                   BlockedCells blocked);

  private:
    void Prepare(const RaceState& s, BlockedCells blocked);
    bool Forward(const CarState& from, int slot);
    void Backward();
    int NewLayer(std::vector<Layer>& layers, int count);
    Set BitOf(GridPos p) const {
        return Set{1} << ((p.row - 1) * pitch_ + (p.col - 1));
    }

    int pitch_ = 0;
    int length_ = 0;
    // The landings that continue the route, those on a "C" and those on an "X" (a crash).
    Set open_ = 0, finish_ = 0, wall_ = 0;
    // Per moving slot the shift of its moves, and whether every one of them leaves the map.
    std::array<int, kMoving> shift_{};
    SlotMask stays_;
    // Every layer's states, the slots each holds, and the states of each on a shortest route.
    std::vector<Layer> layers_;
    std::vector<SlotMask> held_;
    std::vector<Layer> route_;
    int layerCount_ = 0;
};

void PackedSearch::Prepare(const RaceState& s, BlockedCells blocked) {
    pitch_ = PitchOf(s);
    open_ = finish_ = wall_ = 0;
    for (int r = 1; r < s.rows; ++r) {
        const char* line = &s.map.At(r, 1, "FindExactRoute (map index)");
        for (int c = 1; c < s.cols; ++c) {
            const Set bit = BitOf(GridPos{static_cast<Int16>(r), static_cast<Int16>(c)});
            const char ch = line[c - 1];
            if (ch == WallChar) {
                wall_ |= bit;
            } else if (ch == FinishChar) {
                finish_ |= bit;
            } else {
                open_ |= bit;
            }
        }
    }
    // A blocked cell is a wall for landing, whatever the map holds there.
    for (const GridPos cell : blocked) {
        if (cell.row >= 1 && cell.row < s.rows && cell.col >= 1 && cell.col < s.cols) {
            const Set bit = BitOf(cell);
            wall_ |= bit;
            open_ &= ~bit;
            finish_ &= ~bit;
        }
    }
    const VelocityTables& t = Tables();
    stays_ = SlotMask{};
    for (int w = 0; w < kMoving; ++w) {
        const Velocity vel = t.of[Index(w)];
        shift_[Index(w)] = vel.vx * pitch_ + vel.vy;
        if (shift_[Index(w)] < kSetBits && shift_[Index(w)] > -kSetBits) {
            stays_.Add(w);
        }
    }
    layerCount_ = 0;
}

// A new layer of no states after the first `count` of `layers`: its index.
int PackedSearch::NewLayer(std::vector<Layer>& layers, int count) {
    if (Index(count) == layers.size()) {
        layers.emplace_back();
    } else {
        layers[Index(count)].fill(0);
    }
    return count;
}

// Layer by layer, the states first reached with k moves, as the search row by row finds them:
// the moving states of layer k moved by every velocity their trials turn into, a move onto an
// "X" a crash whose cell, standing still, joins layer k unless it stood still before; then the
// standing states' moves. Ends at the first layer from which a move lands on a "C" (true, with
// length_ set) or when a layer reaches nothing new.
bool PackedSearch::Forward(const CarState& from, int slot) {
    const Sources& sources = SourcesOf();
    Layer reached{};
    Set pendingStill = 0;
    held_.clear();
    NewLayer(layers_, layerCount_++);
    held_.emplace_back();
    if (slot == kStandingSlot) {
        pendingStill = BitOf(from.pos);
    } else {
        layers_[0][Index(slot)] = reached[Index(slot)] = BitOf(from.pos);
        held_[0].Add(slot);
    }
    std::array<Set, kMoving> moved{};
    for (int k = 0;; ++k) {
        Layer& here = layers_[Index(k)];
        // The moves of the moving states, each velocity's sources united first. The moves that
        // leave the map are none.
        const SlotMask targets = sources.Fed(held_[Index(k)]) & stays_;
        Set crash = 0;
        targets.ForEach([&](int w) {
            Set unite = 0;
            const int* v = sources.moving[Index(w)].data();
            for (int i = 0; i < sources.count[Index(w)]; ++i) {
                unite |= here[Index(v[i])];
            }
            const Set m = Moved(unite, shift_[Index(w)]);
            moved[Index(w)] = m;
            crash |= Moved(m & wall_, -shift_[Index(w)]);
        });
        // The standing states of layer k: its crashes (and the start) not standing before.
        const Set still = (crash | pendingStill) & ~reached[kStandingSlot];
        pendingStill = 0;
        SlotMask landings = targets;
        if (Any(still)) {
            here[kStandingSlot] = still;
            reached[kStandingSlot] |= still;
            held_[Index(k)].Add(kStandingSlot);
            landings |= sources.feeds[kStandingSlot] & stays_;
        }
        const int n = NewLayer(layers_, layerCount_++);
        held_.emplace_back();
        Layer& next = layers_[Index(n)];
        SlotMask& nextHeld = held_[Index(n)];
        Set finish = 0;
        landings.ForEach([&](int w) {
            Set m = targets.Has(w) ? moved[Index(w)] : 0;
            if (Any(still) && sources.feeds[kStandingSlot].Has(w)) {
                m |= Moved(still, shift_[Index(w)]);
            }
            finish |= m & finish_;
            const Set landed = m & open_ & ~reached[Index(w)];
            if (Any(landed)) {
                next[Index(w)] = landed;
                reached[Index(w)] |= landed;
                nextHeld.Add(w);
            }
        });
        if (Any(finish)) {
            length_ = k + 1;
            return true;
        }
        if (!nextHeld.Any()) {
            return false;
        }
    }
}

// Layer by layer from the last, the states that lie on a shortest route: one of the last layer
// when one of its trials lands on a "C"; one of an earlier layer k when one of its trials moves
// to such a state of layer k + 1; and a moving one also when it crashes into such a standing
// state of layer k.
void PackedSearch::Backward() {
    const VelocityTables& t = Tables();
    const Sources& sources = SourcesOf();
    const int last = length_ - 1;
    for (int k = 0; k <= last; ++k) {
        NewLayer(route_, k);
    }
    for (int k = last; k >= 0; --k) {
        const Layer& layer = layers_[Index(k)];
        const SlotMask slots = held_[Index(k)];
        Layer& here = route_[Index(k)];
        // The states that a move takes onto a route, or onto a "C".
        (sources.Fed(slots) & stays_).ForEach([&](int w) {
            const Set target = k == last ? finish_ : route_[Index(k + 1)][Index(w)];
            if (!Any(target)) {
                return;
            }
            const Set back = Moved(target, -shift_[Index(w)]);
            (t.from[Index(w)] & slots).ForEach([&](int v) {
                here[Index(v)] |= back & layer[Index(v)];
            });
        });
        // The moving states that crash into a standing state on a route.
        const Set still = here[kStandingSlot];
        if (!Any(still)) {
            continue;
        }
        SlotMask moving = slots;
        moving.Remove(kStandingSlot);
        moving.ForEach([&](int v) {
            const Set candidates = still & layer[Index(v)];
            if (!Any(candidates)) {
                return;
            }
            Set crashes = 0;
            (sources.feeds[Index(v)] & stays_).ForEach([&](int w) {
                crashes |= Moved(wall_, -shift_[Index(w)]);
            });
            here[Index(v)] |= candidates & crashes;
        });
    }
}

std::optional<ExactRoute> PackedSearch::Find(const RaceState& s, const CarState& from,
                                             BlockedCells blocked) {
    const VelocityTables& t = Tables();
    Prepare(s, blocked);
    if (!Forward(from, t.SlotOf(from))) {
        return std::nullopt;
    }
    Backward();
    auto onRoute = [&](int layer, const CarState& c) {
        return layer < length_ && Any(route_[Index(layer)][Index(t.SlotOf(c))] & BitOf(c.pos));
    };
    return WalkCanonicalRoute(s, from, blocked, [&](const MoveOutcome& o, int k) {
        return o.kind == OutcomeKind::Crash  ? onRoute(k, o.to)
               : o.kind == OutcomeKind::None ? false
               : o.finish                    ? k + 1 == length_
                                             : onRoute(k + 1, o.to);
    });
}

}  // namespace

bool PackedSearchTakes(const RaceState& s, const CarState& from) {
    return s.rows >= 2 && s.cols >= 2 && (s.rows - 1) * PitchOf(s) <= kSetBits &&
           from.pos.row >= 1 && from.pos.row < s.rows && from.pos.col >= 1 &&
           from.pos.col < s.cols && from.vx >= -MaxSpeed && from.vx <= MaxSpeed &&
           from.vy >= -MaxSpeed && from.vy <= MaxSpeed && Tables().SlotOf(from) >= 0;
}

std::optional<ExactRoute> FindExactRoutePacked(const RaceState& s, const CarState& from,
                                               BlockedCells blocked) {
    static PackedSearch search;
    return search.Find(s, from, blocked);
}

}  // namespace gridrace
