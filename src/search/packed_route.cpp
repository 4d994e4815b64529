#include <algorithm>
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

// A move's shift of the word, by `up` bits towards higher bits or `down` towards lower ones (one
// of them 0, the other under kSetBits), as two shifts in place of a test of its direction,
// which the velocities of a layer would take either way.
struct Shift {
    int up = 0, down = 0;

    Set Forth(Set a) const { return (a << up) >> down; }
    Set Back(Set a) const { return (a << down) >> up; }
};

bool Any(Set a) { return a != 0; }

// Per slot the slots its trials turn it into, as a set, and as a list of TrialCount entries
// where those beyond them name kStandingSlot, which no move turns into: a loop over the list has
// the same length for every slot.
struct Sources {
    std::array<SlotMask, kSlots> feeds{};
    std::array<std::array<int, TrialCount>, kSlots> next{};

    Sources() {
        const VelocityTables& t = Tables();
        for (int v = 0; v < kSlots; ++v) {
            next[Index(v)].fill(kStandingSlot);
            for (int i = 0; i < t.nextCount[Index(v)]; ++i) {
                const int w = t.next[Index(v)][Index(i)];
                feeds[Index(v)].Add(w);
                next[Index(v)][Index(i)] = w;
            }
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
    int AddLayer();
    Set BitOf(GridPos p) const {
        return Set{1} << ((p.row - 1) * pitch_ + (p.col - 1));
    }

    int pitch_ = 0;
    int length_ = 0;
    // The landings that continue the route, those on a "C" and those on an "X" (a crash).
    Set open_ = 0, finish_ = 0, wall_ = 0;
    // Per moving slot the shift of its moves; the slots whose moves can stay on the map (a
    // shift of 128 bits or more leaves every cell off it).
    std::array<Shift, kMoving> shift_{};
    SlotMask stays_;
    // Per moving slot the cells from which its move lands on an "X".
    std::array<Set, kMoving> crashFrom_{};
    // The union of the states that turn into each moving slot, empty between two layers (the
    // standing slot's entry takes what the padding of Sources::next puts there, and is never
    // read).
    std::array<Set, kSlots> unite_{};
    // Every layer's states, the slots each holds, and the states of each on a shortest route.
    std::vector<Layer> layers_;
    std::vector<SlotMask> held_;
    std::vector<Layer> route_;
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
        const int by = vel.vx * pitch_ + vel.vy;
        if (by < kSetBits && by > -kSetBits) {
            shift_[Index(w)] = by >= 0 ? Shift{by, 0} : Shift{0, -by};
            crashFrom_[Index(w)] = shift_[Index(w)].Back(wall_);
            stays_.Add(w);
        }
    }
}

// A layer after those so far, holding no slot: its index. A layer used by an earlier search
// keeps what that search left in its sets, which is never read: the search reads only the slots
// that held_ gives a layer, and writes each of them first.
int PackedSearch::AddLayer() {
    const std::size_t k = held_.size();
    if (k == layers_.size()) {
        layers_.emplace_back();
    }
    held_.emplace_back();
    return static_cast<int>(k);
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
    AddLayer();
    if (slot == kStandingSlot) {
        pendingStill = BitOf(from.pos);
    } else {
        layers_[0][Index(slot)] = reached[Index(slot)] = BitOf(from.pos);
        held_[0].Add(slot);
    }
    std::array<Set, kMoving> moved{};
    for (int k = 0;; ++k) {
        // Room for layer k + 1 first: the references below stay valid.
        const int n = AddLayer();
        Layer& here = layers_[Index(k)];
        Layer& next = layers_[Index(n)];
        SlotMask& nextHeld = held_[Index(n)];
        // The moves of the moving states, each velocity's sources united first: each state's
        // cells put into the union of every velocity its trials turn into. The moves that leave
        // the map are none.
        const SlotMask& movingHeld = held_[Index(k)];
        movingHeld.ForEach([&](int v) {
            const Set cells = here[Index(v)];
            const int* w = sources.next[Index(v)].data();
            for (int i = 0; i < TrialCount; ++i) {
                unite_[Index(w[i])] |= cells;
            }
        });
        // Each velocity's moves land at once, but for those of the slots that standing states
        // feed too: these wait for the layer's crashes.
        Set finish = 0;
        auto land = [&](int w, Set m) {
            finish |= m & finish_;
            // Without a branch on whether anything landed, which no predictor could tell.
            const Set landed = m & open_ & ~reached[Index(w)];
            next[Index(w)] = landed;
            reached[Index(w)] |= landed;
            nextHeld.AddIf(w, Any(landed));
        };
        const SlotMask& fedByStanding = sources.feeds[kStandingSlot];
        Set crash = 0;
        sources.Fed(movingHeld).ForEach([&](int w) {
            const Set unite = unite_[Index(w)];
            unite_[Index(w)] = 0;
            if (!stays_.Has(w)) {
                return;
            }
            crash |= unite & crashFrom_[Index(w)];
            if (fedByStanding.Has(w)) {
                moved[Index(w)] = shift_[Index(w)].Forth(unite);
            } else {
                land(w, shift_[Index(w)].Forth(unite));
            }
        });
        // The standing states of layer k: its crashes (and the start) not standing before. Then
        // the moves of the slots they feed, theirs and the moving states' together.
        const Set still = (crash | pendingStill) & ~reached[kStandingSlot];
        pendingStill = 0;
        if (Any(still)) {
            here[kStandingSlot] = still;
            reached[kStandingSlot] |= still;
            held_[Index(k)].Add(kStandingSlot);
        }
        (fedByStanding & stays_).ForEach([&](int w) {
            land(w, moved[Index(w)] | shift_[Index(w)].Forth(still));
            moved[Index(w)] = 0;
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
    if (route_.size() < Index(length_)) {
        route_.resize(Index(length_));
    }
    std::fill(route_.begin(), route_.begin() + length_, Layer{});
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
            const Set back = shift_[Index(w)].Back(target);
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
                crashes |= crashFrom_[Index(w)];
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
    return WalkMarkedRoute(s, from, blocked, length_, onRoute);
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
