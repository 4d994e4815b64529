// Kept as it was, but for its name.
#include "exact_route_bitset.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "search/route_walk.hpp"
#include "search/search.hpp"
#include "search/search_observer.hpp"

namespace gridrace {

namespace {

constexpr int kSpeeds = 2 * MaxSpeed + 1;  // -5..5
constexpr int kVelocities = kSpeeds * kSpeeds;

// The velocities a state can have: the 100 with no component 0 (slots 0..99, in the order of
// their indices (vx + 5) * 11 + (vy + 5)) and standing still (slot 100). A velocity with one
// component 0 is never reached: a move with it is none.
constexpr int kMoving = (kSpeeds - 1) * (kSpeeds - 1);
constexpr int kStandingSlot = kMoving;
constexpr int kSlots = kMoving + 1;

// A set of cells is kept row by row, each row of the map in two 64-bit lanes: the cell of
// column c in bit c + kColumnBit of the 128. Around the map a margin as wide as the longest move
// (MaxSpeed rows above and below, at least MaxSpeed bits left and right of columns 0..101), so
// that a set moved by any velocity stays inside its rows and lanes; no cell of the margin is a
// landing.
constexpr int kColumnBit = 8;
constexpr int kRowMargin = MaxSpeed;

template <typename T>
std::size_t Index(T i) {
    return static_cast<std::size_t>(i);
}

// Two 64-bit lanes, which the compiler keeps in one vector register where it has them.
using Lanes = std::uint64_t __attribute__((vector_size(16)));

struct Row {
    Lanes bits;  // lane 0 bits 0..63, lane 1 bits 64..127

    Row operator|(Row o) const { return Row{bits | o.bits}; }
    Row operator&(Row o) const { return Row{bits & o.bits}; }
    Row operator~() const { return Row{~bits}; }
    Row& operator|=(Row o) { return *this = *this | o; }
    explicit operator bool() const { return (bits[0] | bits[1]) != 0; }
};

constexpr Row kEmpty{Lanes{0, 0}};

// The set of the one cell of column c.
Row Bit(int c) {
    const int bit = c + kColumnBit;
    return bit < 64 ? Row{Lanes{std::uint64_t{1} << bit, 0}}
                    : Row{Lanes{0, std::uint64_t{1} << (bit - 64)}};
}

// The row moved by d columns (1..MaxSpeed) towards higher columns, and towards lower ones.
Row ShiftUp(Row a, int d) {
    const Lanes carry = a.bits >> (64 - d);
    return Row{(a.bits << d) | Lanes{0, carry[0]}};
}
Row ShiftDown(Row a, int d) {
    const Lanes carry = a.bits << (64 - d);
    return Row{(a.bits >> d) | Lanes{carry[1], 0}};
}
// The row moved by d columns, d in -MaxSpeed..MaxSpeed and not 0.
Row Shift(Row a, int d) {
    return d > 0 ? ShiftUp(a, d) : ShiftDown(a, -d);
}

// A set of slots, slot v in bit v % 64 of word v / 64.
struct SlotMask {
    std::array<std::uint64_t, 2> words{};

    void Add(int slot) { words[Index(slot / 64)] |= std::uint64_t{1} << (slot % 64); }
    void Remove(int slot) { words[Index(slot / 64)] &= ~(std::uint64_t{1} << (slot % 64)); }
    bool Has(int slot) const { return ((words[Index(slot / 64)] >> (slot % 64)) & 1u) != 0; }
    SlotMask operator&(const SlotMask& o) const {
        return SlotMask{{words[0] & o.words[0], words[1] & o.words[1]}};
    }
    bool Any() const { return (words[0] | words[1]) != 0; }
    // Calls f(slot) for every slot of the set, in their order.
    template <typename F>
    void ForEach(F f) const {
        for (int i = 0; i < 2; ++i) {
            for (std::uint64_t w = words[Index(i)]; w != 0; w &= w - 1) {
                f(i * 64 + std::countr_zero(w));
            }
        }
    }
};

struct Velocity {
    int vx, vy;
};

// Per slot its velocity, the slots a trial turns it into (each once), and the slots whose trials
// turn into it.
struct VelocityTables {
    std::array<Velocity, kSlots> of{};
    std::array<std::array<int, TrialCount>, kSlots> next{};
    std::array<int, kSlots> nextCount{};
    std::array<SlotMask, kMoving> from{};
    std::array<int, kVelocities> slotOf{};  // -1 for a velocity with one component 0

    VelocityTables() {
        slotOf.fill(-1);
        int slot = 0;
        for (int v = 0; v < kVelocities; ++v) {
            const int vx = v / kSpeeds - MaxSpeed, vy = v % kSpeeds - MaxSpeed;
            if (vx != 0 && vy != 0) {
                of[Index(slot)] = Velocity{vx, vy};
                slotOf[Index(v)] = slot++;
            }
        }
        of[kStandingSlot] = Velocity{0, 0};
        slotOf[Index(MaxSpeed * kSpeeds + MaxSpeed)] = kStandingSlot;
        for (int v = 0; v < kSlots; ++v) {
            const Velocity here = of[Index(v)];
            for (const Acceleration a : TrialOrder) {
                const int vx = std::clamp<int>(here.vx + a.dvx, -MaxSpeed, MaxSpeed);
                const int vy = std::clamp<int>(here.vy + a.dvy, -MaxSpeed, MaxSpeed);
                if (vx == 0 || vy == 0) {
                    continue;
                }
                const int w = slotOf[Index((vx + MaxSpeed) * kSpeeds + vy + MaxSpeed)];
                if (!from[Index(w)].Has(v)) {
                    from[Index(w)].Add(v);
                    next[Index(v)][Index(nextCount[Index(v)]++)] = w;
                }
            }
        }
    }

    int SlotOf(const CarState& c) const {
        return slotOf[Index((c.vx + MaxSpeed) * kSpeeds + c.vy + MaxSpeed)];
    }
};

const VelocityTables& Tables() {
    static const VelocityTables tables;
    return tables;
}

// The sets of cells of every slot, one after the other; per slot the rows that may hold a cell
// (every row outside them is empty), and which slots are not empty.
struct SlotSets {
    static constexpr int kNone = 1 << 30;
    std::vector<Row> rows;
    std::array<int, kSlots> lo{}, hi{};  // lo > hi: empty, as kNone and -1
    SlotMask full;
    int stride = 0;

    void Size(int rowCount) {
        stride = rowCount;
        rows.assign(Index(kSlots * stride), kEmpty);
        lo.fill(kNone);
        hi.fill(-1);
        full = SlotMask{};
    }
    Row* Of(int slot) { return rows.data() + Index(slot * stride); }
    const Row* Of(int slot) const { return rows.data() + Index(slot * stride); }
    bool Empty(int slot) const { return !full.Has(slot); }
    // Widens the rows a slot may hold to include from..to.
    void Widen(int slot, int from, int to) {
        lo[Index(slot)] = std::min(lo[Index(slot)], from);
        hi[Index(slot)] = std::max(hi[Index(slot)], to);
        full.Add(slot);
    }
    // Narrows the rows of a slot to its first and last row that hold a cell.
    void Trim(int slot) {
        const Row* set = Of(slot);
        int& l = lo[Index(slot)];
        int& h = hi[Index(slot)];
        while (l <= h && !set[l]) {
            ++l;
        }
        while (h >= l && !set[h]) {
            --h;
        }
        if (l > h) {
            l = kNone;
            h = -1;
            full.Remove(slot);
        }
    }
    // Empties every slot, writing the rows it may hold only.
    void Clear() {
        full.ForEach([&](int v) {
            std::fill(Of(v) + lo[Index(v)], Of(v) + hi[Index(v)] + 1, kEmpty);
            lo[Index(v)] = kNone;
            hi[Index(v)] = -1;
        });
        full = SlotMask{};
    }
    // Forgets the rows of every slot, which the caller has emptied.
    void Forget() {
        lo.fill(kNone);
        hi.fill(-1);
        full = SlotMask{};
    }
};

// Sets of cells per layer and slot, each as the block of its rows from lo on: slot `v` of layer
// `k` is count[k * kSlots + v] rows from row lo[...], kept from cells[first[...]] on.
struct LayerSets {
    std::vector<std::uint32_t> first;
    std::vector<std::int16_t> lo, count;
    std::vector<Row> cells;

    void Reset() {
        first.clear();
        lo.clear();
        count.clear();
        cells.clear();
    }
    // Makes room for the slots of layers up to `layer`, none of them stored yet.
    void Grow(int layer) {
        if (Index((layer + 1) * kSlots) > first.size()) {
            first.resize(Index((layer + 1) * kSlots), 0);
            lo.resize(Index((layer + 1) * kSlots), 0);
            count.resize(Index((layer + 1) * kSlots), 0);
        }
    }
    // Stores rows from..to of a slot of a layer that Grow made room for.
    void Store(int layer, int slot, const Row* set, int from, int to) {
        const std::size_t at = Index(layer * kSlots + slot);
        first[at] = static_cast<std::uint32_t>(cells.size());
        lo[at] = static_cast<std::int16_t>(from);
        count[at] = static_cast<std::int16_t>(to - from + 1);
        for (int r = from; r <= to; ++r) {
            cells.push_back(set[r]);
        }
    }
    // Calls f(row, cells) for every stored row of a layer's slot.
    template <typename F>
    void ForEach(int layer, int slot, F f) const {
        const std::size_t at = Index(layer * kSlots + slot);
        if (at < first.size()) {
            for (int i = 0; i < count[at]; ++i) {
                f(lo[at] + i, cells[first[at] + Index(i)]);
            }
        }
    }
    bool Has(int layer, int slot, int r, Row cell) const {
        const std::size_t at = Index(layer * kSlots + slot);
        return at < first.size() && r >= lo[at] && r < lo[at] + count[at] &&
               static_cast<bool>(cells[first[at] + Index(r - lo[at])] & cell);
    }
};

// The memory of the search, sized by the largest map it has met and kept from one call to the
// next: after the first calls on a map of a size, a call allocates only the route it returns.
class ExactSearch {
  public:
    std::optional<ExactRoute> Find(const RaceState& s, SearchObserver* observer);

  private:
    void Prepare(const RaceState& s);
    bool Forward(GridPos start, SearchObserver* observer);
    void Tell(int moves, SearchObserver& observer);
    void MoveSlot(int w, bool standing, bool land, int layer);
    void Land(int w, int layer);
    void Backward();
    void Forget(int layer);

    int stride_ = 0;  // rows of the padded grid
    int length_ = 0;  // of a shortest route
    bool finished_ = false;
    // Per row of the padded grid: the landings that continue the route, those on a "C", and
    // those on an "X", where the car crashes; the rows that may hold a "C".
    std::vector<Row> open_, finish_, wall_;
    int finishLo_ = 0, finishHi_ = -1;
    // The pass forward: the states of layer k (current_) and k + 1 (next_), and every state
    // reached; the cells whose car crashes in layer k.
    std::array<SlotSets, 2> layer_;
    SlotSets* current_ = &layer_[0];
    SlotSets* next_ = &layer_[1];
    SlotSets reached_;
    std::vector<Row> crash_;
    int crashLo_ = 0, crashHi_ = -1;
    std::vector<Row> union_;  // the cells of the slots that turn into one
    std::vector<Row> empty_;  // no cells
    LayerSets layers_;        // every layer's states
    // For an observer: the cells that a state of the layers so far stands on, those of the next
    // layer, and of these the ones first reached as positions.
    std::vector<Row> cellsReached_, cellsNext_;
    std::vector<GridPos> firstReached_;
    // The pass back: the states on a shortest route of layers k + 1 and k, and of every layer.
    std::array<SlotSets, 2> route_;
    LayerSets onRoute_;
};

void ExactSearch::Prepare(const RaceState& s) {
    stride_ = s.rows + 2 * kRowMargin + 1;
    open_.assign(Index(stride_), kEmpty);
    finish_.assign(Index(stride_), kEmpty);
    wall_.assign(Index(stride_), kEmpty);
    finishLo_ = stride_;
    finishHi_ = -1;
    // Moves land on rows 1..rows-1 and columns 1..cols-1 only.
    for (int r = 1; r < s.rows; ++r) {
        std::uint64_t open[2] = {0, 0}, finish[2] = {0, 0}, wall[2] = {0, 0};
        const char* line = &s.map.At(r, 1, "FindExactRoute (map index)");
        for (int c = 1; c < s.cols; ++c) {
            const char ch = line[c - 1];
            const int bit = c + kColumnBit;
            const std::uint64_t cell = std::uint64_t{1} << (bit % 64);
            const bool isWall = ch == WallChar, isFinish = ch == FinishChar;
            wall[bit / 64] |= isWall ? cell : 0;
            finish[bit / 64] |= isFinish ? cell : 0;
            open[bit / 64] |= isWall || isFinish ? 0 : cell;
        }
        const std::size_t at = Index(r + kRowMargin);
        open_[at] = Row{Lanes{open[0], open[1]}};
        finish_[at] = Row{Lanes{finish[0], finish[1]}};
        wall_[at] = Row{Lanes{wall[0], wall[1]}};
        if ((finish[0] | finish[1]) != 0) {
            finishLo_ = std::min(finishLo_, r + kRowMargin);
            finishHi_ = r + kRowMargin;
        }
    }
    if (reached_.stride != stride_) {
        for (SlotSets* sets : {&layer_[0], &layer_[1], &reached_, &route_[0], &route_[1]}) {
            sets->Size(stride_);
        }
        crash_.assign(Index(stride_), kEmpty);
        union_.assign(Index(stride_), kEmpty);
        empty_.assign(Index(stride_), kEmpty);
    } else {
        current_->Clear();
        next_->Clear();
        reached_.Clear();
    }
    layers_.Reset();
    onRoute_.Reset();
    // Room for the layers of most maps at once: growing a block of this size copies it.
    layers_.cells.reserve(Index(16 * kSlots * stride_));
    finished_ = false;
}

// Moves into next_ slot w the cells of the moving slots that a trial turns into w (with
// `standing`, those of the standing slot instead), each by w. A moving state whose move lands on
// an "X" crashes: its cell goes into crash_. With `land` the moved cells are landed at once (see
// Land); else every one is kept, landing or not.
void ExactSearch::MoveSlot(int w, bool standing, bool land, int layer) {
    const VelocityTables& t = Tables();
    SlotMask sources = t.from[Index(w)] & current_->full;
    if (standing) {
        const bool still = sources.Has(kStandingSlot);
        sources = SlotMask{};
        if (still) {
            sources.Add(kStandingSlot);
        }
    } else {
        sources.Remove(kStandingSlot);
    }
    if (!sources.Any()) {
        return;
    }
    const Row* set[kSlots];
    int n = 0, lo = stride_, hi = -1;
    sources.ForEach([&](int v) {
        set[n++] = current_->Of(v);
        lo = std::min(lo, current_->lo[Index(v)]);
        hi = std::max(hi, current_->hi[Index(v)]);
    });
    // The union of the sources first, four at a time (none for one source): empty sets stand
    // in for the missing ones of the last four.
    const Row* unite = set[0];
    if (n > 1) {
        Row* u = union_.data();
        const Row* none = empty_.data();
        for (int i = 0; i < n; i += 4) {
            const Row* a = set[i];
            const Row* b = i + 1 < n ? set[i + 1] : none;
            const Row* c = i + 2 < n ? set[i + 2] : none;
            const Row* d = i + 3 < n ? set[i + 3] : none;
            if (i == 0) {
                for (int r = lo; r <= hi; ++r) {
                    u[r] = (a[r] | b[r]) | (c[r] | d[r]);
                }
            } else {
                for (int r = lo; r <= hi; ++r) {
                    u[r] = (u[r] | a[r]) | (b[r] | (c[r] | d[r]));
                }
            }
        }
        unite = u;
    }
    const Velocity vel = t.of[Index(w)];
    Row* to = next_->Of(w) + vel.vx;
    Row* seen = reached_.Of(w) + vel.vx;
    const Row* wall = wall_.data() + vel.vx;
    const Row* open = open_.data() + vel.vx;
    const Row* fin = finish_.data() + vel.vx;
    Row finish = kEmpty;
    int newLo = stride_, newHi = -1;
    // Landings on a "C" are looked for only where the rows moved to hold one.
    const bool finishes = land && lo + vel.vx <= finishHi_ && hi + vel.vx >= finishLo_;
    // One loop for each way the columns move, which the compiler then knows.
    auto rows = [&](auto move, auto back) {
        for (int r = lo; r <= hi; ++r) {
            if (!unite[r]) {
                continue;
            }
            const Row moved = move(unite[r]);
            // Standing still never crashes.
            if (!standing) {
                if (const Row hit = moved & wall[r]) {
                    crash_[Index(r)] |= back(hit);
                    crashLo_ = std::min(crashLo_, r);
                    crashHi_ = std::max(crashHi_, r);
                }
            }
            if (land) {
                if (finishes) {
                    finish |= moved & fin[r];
                }
                const Row landed = moved & open[r] & ~seen[r];
                if (!landed) {
                    continue;
                }
                to[r] = landed;
                seen[r] |= landed;
            } else {
                to[r] |= moved;
            }
            newLo = std::min(newLo, r);
            newHi = r;
        }
    };
    const int d = vel.vy;
    if (d > 0) {
        rows([d](Row a) { return ShiftUp(a, d); }, [d](Row a) { return ShiftDown(a, d); });
    } else {
        rows([d](Row a) { return ShiftDown(a, -d); }, [d](Row a) { return ShiftUp(a, -d); });
    }
    finished_ = finished_ || static_cast<bool>(finish);
    if (newLo <= newHi) {
        next_->Widen(w, newLo + vel.vx, newHi + vel.vx);
        if (land) {
            reached_.Widen(w, newLo + vel.vx, newHi + vel.vx);
            layers_.Store(layer, w, next_->Of(w), next_->lo[Index(w)], next_->hi[Index(w)]);
        }
    }
}

// Keeps of next_ slot w the landings that continue the route and were not reached with w
// before, and stores them as layer `layer`; notes a landing on a "C".
void ExactSearch::Land(int w, int layer) {
    if (next_->Empty(w)) {
        return;
    }
    Row* to = next_->Of(w);
    Row* seen = reached_.Of(w);
    Row finish = kEmpty;
    for (int r = next_->lo[Index(w)]; r <= next_->hi[Index(w)]; ++r) {
        finish |= to[r] & finish_[Index(r)];
        const Row landed = to[r] & open_[Index(r)] & ~seen[r];
        to[r] = landed;
        seen[r] |= landed;
    }
    finished_ = finished_ || static_cast<bool>(finish);
    next_->Trim(w);
    if (!next_->Empty(w)) {
        reached_.Widen(w, next_->lo[Index(w)], next_->hi[Index(w)]);
        layers_.Store(layer, w, to, next_->lo[Index(w)], next_->hi[Index(w)]);
    }
}

// Layer by layer, the states first reached with k moves. Per moving slot w the cells of layer
// k + 1 are those of the slots that one trial turns into w, moved by w, on a landing that
// continues the route and not reached with w before. A moving state whose trial lands on an
// "X" crashes: its cell, standing still, joins layer k unless it stood still in an earlier one.
// Ends at the first layer from which a move lands on a "C" (true, with length_ set) or when a
// layer reaches nothing new.
bool ExactSearch::Forward(GridPos start, SearchObserver* observer) {
    const VelocityTables& t = Tables();
    SlotMask fedByStanding;
    for (int i = 0; i < t.nextCount[kStandingSlot]; ++i) {
        fedByStanding.Add(t.next[kStandingSlot][Index(i)]);
    }
    // Layer 0: the start standing still, nothing moving.
    if (observer != nullptr) {
        cellsReached_.assign(Index(stride_), kEmpty);
        cellsNext_.assign(Index(stride_), kEmpty);
        cellsReached_[Index(start.row + kRowMargin)] = Bit(start.col);
    }
    crash_[Index(start.row + kRowMargin)] = Bit(start.col);
    crashLo_ = crashHi_ = start.row + kRowMargin;
    for (int k = 0;; ++k) {
        layers_.Grow(k + 1);
        // next_ is empty; current_ holds the moving states of layer k. Their moves; those of the
        // slots that standing states feed too wait for them.
        for (int w = 0; w < kMoving; ++w) {
            if ((t.from[Index(w)] & current_->full).Any()) {
                MoveSlot(w, false, !fedByStanding.Has(w), k + 1);
            }
        }
        // The standing states of layer k: its crashes.
        Row* still = current_->Of(kStandingSlot);
        Row* stillSeen = reached_.Of(kStandingSlot);
        int lo = stride_, hi = -1;
        for (int r = crashLo_; r <= crashHi_; ++r) {
            const Row n = crash_[Index(r)] & ~stillSeen[r];
            crash_[Index(r)] = kEmpty;
            if (n) {
                still[r] = n;
                stillSeen[r] |= n;
                lo = std::min(lo, r);
                hi = r;
            }
        }
        crashLo_ = stride_;
        crashHi_ = -1;
        if (lo <= hi) {
            current_->Widen(kStandingSlot, lo, hi);
            reached_.Widen(kStandingSlot, lo, hi);
            layers_.Store(k, kStandingSlot, still, lo, hi);
        }
        fedByStanding.ForEach([&](int w) {
            MoveSlot(w, true, false, k + 1);
            Land(w, k + 1);
        });
        if (observer != nullptr && (finished_ || next_->full.Any())) {
            Tell(k + 1, *observer);
        }
        if (finished_) {
            length_ = k + 1;
            return true;
        }
        current_->Clear();
        if (!next_->full.Any()) {
            return false;
        }
        std::swap(current_, next_);
    }
}

// Tells the observer the cells that the states of layer `moves` (in next_) stand on, and when
// the layer before has a move onto a "C", that "C", but for those reached with fewer moves.
void ExactSearch::Tell(int moves, SearchObserver& observer) {
    const VelocityTables& t = Tables();
    int lo = stride_, hi = -1;
    next_->full.ForEach([&](int w) {
        const Row* set = next_->Of(w);
        for (int r = next_->lo[Index(w)]; r <= next_->hi[Index(w)]; ++r) {
            cellsNext_[Index(r)] |= set[r];
        }
        lo = std::min(lo, next_->lo[Index(w)]);
        hi = std::max(hi, next_->hi[Index(w)]);
    });
    if (finished_) {
        // The landings on a "C", found again from layer k: moving and standing states alike.
        for (int w = 0; w < kMoving; ++w) {
            const Velocity vel = t.of[Index(w)];
            (t.from[Index(w)] & current_->full).ForEach([&](int v) {
                const Row* set = current_->Of(v);
                for (int r = current_->lo[Index(v)]; r <= current_->hi[Index(v)]; ++r) {
                    const Row landed = Shift(set[r], vel.vy) & finish_[Index(r + vel.vx)];
                    if (landed) {
                        cellsNext_[Index(r + vel.vx)] |= landed;
                        lo = std::min(lo, r + vel.vx);
                        hi = std::max(hi, r + vel.vx);
                    }
                }
            });
        }
    }
    firstReached_.clear();
    for (int r = lo; r <= hi; ++r) {
        const Row fresh = cellsNext_[Index(r)] & ~cellsReached_[Index(r)];
        cellsReached_[Index(r)] |= fresh;
        cellsNext_[Index(r)] = kEmpty;
        for (int lane = 0; lane < 2; ++lane) {
            for (std::uint64_t bits = fresh.bits[lane]; bits != 0; bits &= bits - 1) {
                const int col = lane * 64 + std::countr_zero(bits) - kColumnBit;
                firstReached_.push_back(
                    GridPos{static_cast<Int16>(r - kRowMargin), static_cast<Int16>(col)});
            }
        }
    }
    observer.MovesReached(moves, firstReached_);
}

// Takes the states of a layer out of reached_.
void ExactSearch::Forget(int layer) {
    for (int v = 0; v < kSlots; ++v) {
        Row* seen = reached_.Of(v);
        layers_.ForEach(layer, v, [&](int r, Row cells) { seen[r] = seen[r] & ~cells; });
    }
}

// Layer by layer from the last, the states that lie on a shortest route: one of the last layer
// when one of its trials lands on a "C"; one of an earlier layer k when one of its trials moves
// to such a state of layer k + 1; and a moving one also when it crashes into such a standing
// state of layer k. A state that one trial takes to such a state of layer k + 1 and that was
// reached with k moves or fewer was reached with exactly k (with fewer, a shorter route would
// pass through it), so these are found among reached_ once every later layer is taken out of it.
void ExactSearch::Backward() {
    const VelocityTables& t = Tables();
    const int last = length_ - 1;
    SlotSets* later = &route_[0];
    SlotSets* here = &route_[1];
    Forget(length_);
    onRoute_.Grow(last);
    for (int k = last; k >= 0; --k) {
        // The states that a move takes onto a route, or onto a "C".
        auto pushBack = [&](int w, const Row* target, int lo, int hi) {
            const Velocity vel = t.of[Index(w)];
            for (int r = lo; r <= hi; ++r) {
                if (!target[r]) {
                    continue;
                }
                const Row back = Shift(target[r], -vel.vy);
                const int from = r - vel.vx;
                t.from[Index(w)].ForEach([&](int v) {
                    if (const Row on = back & reached_.Of(v)[from]) {
                        here->Of(v)[from] |= on;
                        here->Widen(v, from, from);
                    }
                });
            }
        };
        if (k == last) {
            for (int w = 0; w < kMoving; ++w) {
                pushBack(w, finish_.data(), finishLo_, finishHi_);
            }
        } else {
            later->full.ForEach([&](int w) {
                if (w != kStandingSlot) {
                    pushBack(w, later->Of(w), later->lo[Index(w)], later->hi[Index(w)]);
                }
            });
        }
        // The moving states that crash into a standing state on a route.
        const Row* still = here->Of(kStandingSlot);
        for (int r = here->lo[kStandingSlot]; r <= here->hi[kStandingSlot]; ++r) {
            if (!still[r]) {
                continue;
            }
            for (int v = 0; v < kMoving; ++v) {
                const Row candidates = still[r] & reached_.Of(v)[r];
                if (!candidates) {
                    continue;
                }
                Row crashes = kEmpty;
                for (int i = 0; i < t.nextCount[Index(v)]; ++i) {
                    const Velocity vel = t.of[Index(t.next[Index(v)][Index(i)])];
                    crashes |= Shift(wall_[Index(r + vel.vx)], -vel.vy);
                }
                if (const Row on = candidates & crashes) {
                    here->Of(v)[r] |= on;
                    here->Widen(v, r, r);
                }
            }
        }
        here->full.ForEach([&](int v) {
            onRoute_.Store(k, v, here->Of(v), here->lo[Index(v)], here->hi[Index(v)]);
        });
        later->Clear();
        std::swap(later, here);
        Forget(k);
    }
    later->Clear();
    // Every layer is out of reached_ now: it is empty.
    reached_.Forget();
}

// The walk from the start that takes, at every state, the first outcome in trial order that
// stays on a shortest route.
std::optional<ExactRoute> ExactSearch::Find(const RaceState& s, SearchObserver* observer) {
    if (s.start.row < 1 || s.start.row > s.rows || s.start.col < 1 || s.start.col > s.cols) {
        return std::nullopt;
    }
    Prepare(s);
    if (!Forward(s.start, observer)) {
        return std::nullopt;
    }
    Backward();
    const VelocityTables& t = Tables();
    auto onRoute = [&](int layer, const CarState& c) {
        return layer < length_ &&
               onRoute_.Has(layer, t.SlotOf(c), c.pos.row + kRowMargin, Bit(c.pos.col));
    };
    return WalkCanonicalRoute(s, [&](const MoveOutcome& o, int k) {
        return o.kind == OutcomeKind::Crash  ? onRoute(k, o.to)
               : o.kind == OutcomeKind::None ? false
               : o.finish                    ? k + 1 == length_
                                             : onRoute(k + 1, o.to);
    });
}

}  // namespace

std::optional<ExactRoute> FindExactRouteBitSet(const RaceState& s) {
    static ExactSearch search;
    return search.Find(s, nullptr);
}

}  // namespace gridrace
