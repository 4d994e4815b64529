#include "search/exact_route.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "search/exact_route_engines.hpp"
#include "search/route_walk.hpp"
#include "search/search.hpp"
#include "search/search_observer.hpp"
#include "search/velocity_slots.hpp"

namespace gridrace {

namespace {

using namespace velocity_slots;

// A set of cells is kept row by row, each row of the map in two 64-bit lanes: the cell of
// column c in bit c + kColumnBit of the 128. Around the map a margin as wide as the longest move
// (MaxSpeed rows above and below, at least MaxSpeed bits left and right of columns 0..101), so
// that a set moved by any velocity stays inside its rows and lanes; no cell of the margin is a
// landing.
constexpr int kColumnBit = 8;
constexpr int kRowMargin = MaxSpeed;

// A layer of at most this many moving states is expanded state by state (MoveStates), a larger
// one on the sets of each velocity (MoveSlot). Measured on the bench's tracks (instructions of a
// whole search, 10 x 10 to 100 x 100): at 16 the small tracks gain up to 37 % and none loses
// more than 0.3 %; at 32 and 64 the small ones gain a little more, the large ones lose up to 3 %.
constexpr int kSparseLayer = 16;

// A search without a bound on the number of moves.
constexpr int kUnbounded = 1 << 30;
// A map with fewer landings than this is searched without a bound: there the search is cheap,
// and starting it again with a larger bound costs more than the bound leaves out. Measured on
// the bench's tracks: the real ones of fewer than 2000 landings (up to 1936) gain at most a
// tenth from the bounds or lose up to half; those of more (2054 and 5625) and the generated
// tracks of 100 x 100 take a seventh to a twentieth of the time.
constexpr int kBoundedLandings = 2000;
// Bounded searches go on while each costs (in rows of cells stored) at least kGrowth times the
// one before, or fewer than kSmallSearch rows.
constexpr std::size_t kSmallSearch = 64;
constexpr std::size_t kGrowth = 4;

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

// The set of the one cell at bit `bit` of the 128.
Row BitAt(int bit) {
    return bit < 64 ? Row{Lanes{std::uint64_t{1} << bit, 0}}
                    : Row{Lanes{0, std::uint64_t{1} << (bit - 64)}};
}
// The set of the one cell of column c.
Row Bit(int c) { return BitAt(c + kColumnBit); }

// The cells of columns 1..count of a map row (`line` its column 1) that hold `ch`, eight at a
// time: each byte of eight compared at once, the bytes equal to `ch` marked by their top bit and
// the marks gathered into eight bits by one multiplication (the partial products all land on
// bits of their own, so nothing carries into the top byte).
Row CellsHolding(const char* line, int count, char ch) {
    constexpr std::uint64_t kLow = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kSeven = 0x7F7F7F7F7F7F7F7Fu, kGather = 0x0102040810204080u;
    if constexpr (std::endian::native != std::endian::little) {
        Row cells = kEmpty;
        for (int c = 1; c <= count; ++c) {
            cells |= line[c - 1] == ch ? Bit(c) : kEmpty;
        }
        return cells;
    }
    std::uint64_t lanes[2] = {0, 0};
    for (int c = 1; c <= count; c += 8) {
        std::uint64_t eight = 0;
        if (count - c + 1 >= 8) {
            std::memcpy(&eight, line + (c - 1), sizeof eight);
        } else {
            std::memcpy(&eight, line + (c - 1), Index(count - c + 1));
        }
        // A byte is 0 in `diff` where it equals ch; its top bit then stays clear below.
        const std::uint64_t diff = eight ^ (kLow * static_cast<unsigned char>(ch));
        const std::uint64_t marks = ~(((diff & kSeven) + kSeven) | diff) & kHigh;
        const std::uint64_t bits = ((marks >> 7) * kGather) >> 56;
        // Bytes past `count` were 0, which ch is not.
        const int at = c + kColumnBit;
        if (at < 64) {
            lanes[0] |= bits << at;
            lanes[1] |= at > 56 ? bits >> (64 - at) : 0;
        } else {
            lanes[1] |= bits << (at - 64);
        }
    }
    return Row{Lanes{lanes[0], lanes[1]}};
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

// Rows of empty sets in memory that the system hands out zeroed (calloc): the pages of a block
// that is never written are never touched, which saves a process its first touch of them (a
// search touches few of the rows of most slots). Where such memory is not aligned for a Row, it
// is filled instead.
class EmptyRows {
  public:
    EmptyRows() = default;
    EmptyRows(const EmptyRows&) = delete;
    EmptyRows& operator=(const EmptyRows&) = delete;
    ~EmptyRows() { Release(); }

    void Assign(std::size_t count) {
        Release();
        if constexpr (alignof(Row) <= alignof(std::max_align_t)) {
            rows_ = static_cast<Row*>(std::calloc(count, sizeof(Row)));
            calloced_ = true;
        } else {
            rows_ = new Row[count];
            std::fill(rows_, rows_ + count, kEmpty);
        }
        if (rows_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    Row* data() { return rows_; }
    const Row* data() const { return rows_; }

  private:
    void Release() {
        if (calloced_) {
            std::free(rows_);
        } else {
            delete[] rows_;
        }
        rows_ = nullptr;
        calloced_ = false;
    }
    Row* rows_ = nullptr;
    bool calloced_ = false;
};

// The sets of cells of every slot, one after the other; per slot the rows that may hold a cell
// (every row outside them is empty), and which slots are not empty.
struct SlotSets {
    static constexpr int kNone = 1 << 30;
    EmptyRows rows;
    std::array<int, kSlots> lo{}, hi{};  // lo > hi: empty, as kNone and -1
    SlotMask full;
    int stride = 0;

    void Size(int rowCount) {
        stride = rowCount;
        rows.Assign(Index(kSlots * stride));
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
    // Whether the slots hold more than `limit` cells, counted one by one up to the first beyond
    // it.
    bool MoreThan(int limit) const {
        int n = 0;
        full.ForEach([&](int v) {
            const Row* set = Of(v);
            for (int r = lo[Index(v)]; n <= limit && r <= hi[Index(v)]; ++r) {
                for (int lane = 0; lane < 2; ++lane) {
                    for (std::uint64_t bits = set[r].bits[lane]; bits != 0 && n <= limit;
                         bits &= bits - 1) {
                        ++n;
                    }
                }
            }
        });
        return n > limit;
    }
};

// Sets of cells per layer and slot, each as the block of its rows from lo on: slot `v` of layer
// `k` is count[k * kSlots + v] rows from row lo[...], kept from cells[first[...]] on; per layer
// the slots stored, which are the only ones that hold a cell. The entries of the slots not stored
// are left as an earlier search left them: they are never read, and so never cleared.
struct LayerSets {
    std::vector<std::uint32_t> first;
    std::vector<std::int16_t> lo, count;
    std::vector<Row> cells;
    std::vector<SlotMask> stored;

    void Reset() {
        cells.clear();
        stored.clear();
    }
    bool Stored(int layer, int slot) const {
        return Index(layer) < stored.size() && stored[Index(layer)].Has(slot);
    }
    // The slots of a layer that hold a cell.
    SlotMask Slots(int layer) const {
        return Index(layer) < stored.size() ? stored[Index(layer)] : SlotMask{};
    }
    // Makes room for the slots of layers up to `layer`, none of them stored yet.
    void Grow(int layer) {
        if (Index((layer + 1) * kSlots) > first.size()) {
            first.resize(Index((layer + 1) * kSlots));
            lo.resize(Index((layer + 1) * kSlots));
            count.resize(Index((layer + 1) * kSlots));
        }
        if (Index(layer + 1) > stored.size()) {
            stored.resize(Index(layer + 1));
        }
    }
    // Stores rows from..to of a slot of a layer that Grow made room for.
    void Store(int layer, int slot, const Row* set, int from, int to) {
        const std::size_t at = Index(layer * kSlots + slot);
        first[at] = static_cast<std::uint32_t>(cells.size());
        lo[at] = static_cast<std::int16_t>(from);
        count[at] = static_cast<std::int16_t>(to - from + 1);
        stored[Index(layer)].Add(slot);
        cells.insert(cells.end(), set + from, set + to + 1);
    }
    // Calls f(row, cells) for every stored row of a layer's slot.
    template <typename F>
    void ForEach(int layer, int slot, F f) const {
        const std::size_t at = Index(layer * kSlots + slot);
        if (Stored(layer, slot)) {
            for (int i = 0; i < count[at]; ++i) {
                f(lo[at] + i, cells[first[at] + Index(i)]);
            }
        }
    }
    // Row r of a stored slot of a layer (empty outside its block).
    Row RowOf(int layer, int slot, int r) const {
        const std::size_t at = Index(layer * kSlots + slot);
        const int i = r - lo[at];
        return i >= 0 && i < count[at] ? cells[first[at] + Index(i)] : kEmpty;
    }
    bool Has(int layer, int slot, int r, Row cell) const {
        const std::size_t at = Index(layer * kSlots + slot);
        return Stored(layer, slot) && r >= lo[at] && r < lo[at] + count[at] &&
               static_cast<bool>(cells[first[at] + Index(r - lo[at])] & cell);
    }
};

// The memory of the search, sized by the largest map it has met and kept from one call to the
// next: after the first calls on a map of a size, a call allocates only the route it returns.
class ExactSearch {
  public:
    std::optional<ExactRoute> Find(const RaceState& s, const CarState& from, BlockedCells blocked,
                                   SearchObserver* observer, Bounds bounds);

  private:
    void Prepare(const RaceState& s, BlockedCells blocked);
    void PrepareSets();
    int LandingCount() const;
    int MovesToFinish(const CarState& from);
    void ExtendDistances(int upTo);
    void BoundLandings(int bound, int layer);
    bool Forward(const CarState& from, int slot, SearchObserver* observer, int bound);
    void Tell(int moves, SearchObserver& observer);
    void MoveSlot(int w, bool standing, bool land, int layer);
    void Land(int w, int layer);
    void MoveStates(int v, bool standing);
    void Backward();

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
    // The least number of moves from a cell to a "C", were every velocity allowed at every move
    // (see MovesToFinish): the cells of each distance from 1 on, as the rows that hold any, the
    // distance d from distanceFirst_[d - 1] on; the cells of some distance so far.
    struct CellsOfRow {
        int row;
        Row cells;
    };
    std::vector<CellsOfRow> distanceRows_;
    std::vector<std::size_t> distanceFirst_;
    bool distancesDone_ = false;
    std::vector<Row> measured_, spread_;
    // The landings that a move of the current layer may make: the landings that continue the
    // route (open_), or in a bounded search those of them from which a route within the bound
    // can still go on (bounded_).
    const Row* landings_ = nullptr;
    std::vector<Row> bounded_;
    // Whether the bound may have left out a landing: one of a layer expanded on sets (not looked
    // at), or a landing of MoveStates on a cell of counted_ beyond the bound. counted_ is open_
    // in a search without a bound, where nothing is left out; in a bounded one the cells that
    // have a count (measured_), or while not all counts are known, open_.
    bool boundCut_ = false;
    const Row* counted_ = nullptr;
    std::vector<Row> empty_;  // no cells
    LayerSets layers_;        // every layer's states
    // For an observer: the cells that a state of the layers so far stands on, those of the next
    // layer, and of these the ones first reached as positions.
    std::vector<Row> cellsReached_, cellsNext_;
    std::vector<GridPos> firstReached_;
    // The pass back: the states on a shortest route of every layer.
    LayerSets onRoute_;
};

void ExactSearch::Prepare(const RaceState& s, BlockedCells blocked) {
    stride_ = s.rows + 2 * kRowMargin + 1;
    open_.assign(Index(stride_), kEmpty);
    finish_.assign(Index(stride_), kEmpty);
    wall_.assign(Index(stride_), kEmpty);
    finishLo_ = stride_;
    finishHi_ = -1;
    // Moves land on rows 1..rows-1 and columns 1..cols-1 only.
    Row columns = kEmpty;
    for (int c = 1; c < s.cols; ++c) {
        columns |= Bit(c);
    }
    for (int r = 1; r < s.rows; ++r) {
        const char* line = &s.map.At(r, 1, "FindExactRoute (map index)");
        const Row wall = CellsHolding(line, s.cols - 1, WallChar);
        const Row finish = CellsHolding(line, s.cols - 1, FinishChar);
        const std::size_t at = Index(r + kRowMargin);
        open_[at] = columns & ~(wall | finish);
        finish_[at] = finish;
        wall_[at] = wall;
        if (finish) {
            finishLo_ = std::min(finishLo_, r + kRowMargin);
            finishHi_ = r + kRowMargin;
        }
    }
    // A blocked cell is a wall for landing, whatever the map holds there.
    for (const GridPos cell : blocked) {
        if (cell.row >= 1 && cell.row < s.rows && cell.col >= 1 && cell.col < s.cols) {
            const std::size_t at = Index(cell.row + kRowMargin);
            const Row bit = Bit(cell.col);
            wall_[at] |= bit;
            open_[at] = open_[at] & ~bit;
            finish_[at] = finish_[at] & ~bit;
        }
    }
}

// The number of landings that continue the route (the cells of open_).
int ExactSearch::LandingCount() const {
    int count = 0;
    for (const Row r : open_) {
        count += std::popcount(r.bits[0]) + std::popcount(r.bits[1]);
    }
    return count;
}

// Empties the sets of the search that an earlier one left, or sizes them for a map of another
// number of rows.
void ExactSearch::PrepareSets() {
    if (reached_.stride != stride_) {
        for (SlotSets* sets : {&layer_[0], &layer_[1], &reached_}) {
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

// The cells 1..MaxSpeed columns either side of a row's cells: where a move of any velocity
// (neither component 0) takes them, column by column.
Row Spread(Row a) {
    static_assert(MaxSpeed == 5, "Spread moves by up to five columns");
    const Row up1 = ShiftUp(a, 1), down1 = ShiftDown(a, 1);
    const Row up2 = up1 | ShiftUp(up1, 1), down2 = down1 | ShiftDown(down1, 1);  // 1..2
    const Row up4 = up2 | ShiftUp(up2, 2), down4 = down2 | ShiftDown(down2, 2);  // 1..4
    return up4 | ShiftUp(a, 5) | down4 | ShiftDown(a, 5);
}

// Extends the distances to a "C" up to `upTo` moves, or as far as any cell has one. The cells of
// distance d + 1 are the landings that continue the route (not reached at a smaller distance)
// from which a jump of 1..MaxSpeed rows and 1..MaxSpeed columns, either way, lands on one of
// distance d: a move of any velocity, which every move the car makes is.
void ExactSearch::ExtendDistances(int upTo) {
    const int first = 1 + kRowMargin, last = stride_ - kRowMargin - 2;
    while (!distancesDone_ && static_cast<int>(distanceFirst_.size()) < upTo) {
        // The cells of the distance reached so far: the "C"s, then the rows of the last one.
        int lo = stride_, hi = -1;
        auto spreadRow = [&](int r, Row cells) {
            spread_[Index(r)] = Spread(cells);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        };
        if (distanceFirst_.empty()) {
            for (int r = finishLo_; r <= finishHi_; ++r) {
                spreadRow(r, finish_[Index(r)]);
            }
        } else {
            for (std::size_t i = distanceFirst_.back(); i < distanceRows_.size(); ++i) {
                spreadRow(distanceRows_[i].row, distanceRows_[i].cells);
            }
        }
        distanceFirst_.push_back(distanceRows_.size());
        for (int r = std::max(first, lo - MaxSpeed); r <= std::min(last, hi + MaxSpeed); ++r) {
            Row jump = kEmpty;
            for (int d = 1; d <= MaxSpeed; ++d) {
                jump |= spread_[Index(r - d)] | spread_[Index(r + d)];
            }
            if (const Row fresh = jump & open_[Index(r)] & ~measured_[Index(r)]) {
                measured_[Index(r)] |= fresh;
                distanceRows_.push_back(CellsOfRow{r, fresh});
            }
        }
        for (int r = lo; r <= hi; ++r) {
            spread_[Index(r)] = kEmpty;
        }
        if (distanceFirst_.back() == distanceRows_.size()) {
            distanceFirst_.pop_back();
            distancesDone_ = true;
        }
    }
}

// The least number of moves from `from` to a "C" were the car free to take any velocity at every
// move, or -1 where no such moves reach one. No route is shorter: every move the car makes is
// such a move, and a crash stays on its cell. Where there is none, no route exists, which this
// finds out without reaching every state as the search would before it knew.
int ExactSearch::MovesToFinish(const CarState& from) {
    distanceRows_.clear();
    distanceFirst_.clear();
    distancesDone_ = finishLo_ > finishHi_;
    measured_.assign(Index(stride_), kEmpty);
    spread_.assign(Index(stride_), kEmpty);
    // The landings of one jump from `from`'s cell.
    const int row = from.pos.row + kRowMargin;
    const Row columns = Spread(Bit(from.pos.col));
    auto within = [&](int r, Row cells) {
        const int d = r - row;
        return d != 0 && d >= -MaxSpeed && d <= MaxSpeed && static_cast<bool>(cells & columns);
    };
    if (distancesDone_) {
        return -1;
    }
    for (int r = finishLo_; r <= finishHi_; ++r) {
        if (within(r, finish_[Index(r)])) {
            return 1;
        }
    }
    for (int d = 1;; ++d) {
        ExtendDistances(d);
        if (static_cast<int>(distanceFirst_.size()) < d) {
            return -1;
        }
        for (std::size_t i = distanceFirst_[Index(d - 1)]; i < distanceRows_.size(); ++i) {
            if (within(distanceRows_[i].row, distanceRows_[i].cells)) {
                return d + 1;
            }
        }
    }
}

// Before the moves of layer `layer` of a search bounded to `bound` moves: the landings of layer
// layer + 1 from which a "C" may still be reached within the bound, those of a distance of at
// most bound - layer - 1. The first layer adds up the distances; each one after takes one away.
void ExactSearch::BoundLandings(int bound, int layer) {
    const int most = bound - layer - 1;
    auto distance = [&](int d, auto f) {
        if (d >= 1 && d <= static_cast<int>(distanceFirst_.size())) {
            const std::size_t end = Index(d) < distanceFirst_.size() ? distanceFirst_[Index(d)]
                                                                    : distanceRows_.size();
            for (std::size_t i = distanceFirst_[Index(d - 1)]; i < end; ++i) {
                f(distanceRows_[i]);
            }
        }
    };
    if (layer == 0) {
        ExtendDistances(most);
        bounded_.assign(Index(stride_), kEmpty);
        for (int d = 1; d <= most; ++d) {
            distance(d, [&](const CellsOfRow& c) { bounded_[Index(c.row)] |= c.cells; });
        }
    } else {
        distance(most + 1, [&](const CellsOfRow& c) {
            bounded_[Index(c.row)] = bounded_[Index(c.row)] & ~c.cells;
        });
    }
}

// Moves into next_ slot w the cells of the moving slots that a trial turns into w (with
// `standing`, those of the standing slot instead), each by w. A moving state whose move lands on
// an "X" crashes: its cell goes into crash_. With `land` (never with `standing`) the moved cells
// are landed at once (see Land); else every one is kept, landing or not.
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
    // The union of the sources first (none for one source), in one pass over the rows: of four
    // sets for up to four sources, else of eight, the most that a velocity has. Empty sets stand
    // in for the missing ones.
    const Row* unite = set[0];
    if (n > 1) {
        Row* u = union_.data();
        const Row* none = empty_.data();
        for (int i = n; i < 8; ++i) {
            set[i] = none;
        }
        const Row *a = set[0], *b = set[1], *c = set[2], *d = set[3];
        if (n <= 4) {
            for (int r = lo; r <= hi; ++r) {
                u[r] = (a[r] | b[r]) | (c[r] | d[r]);
            }
        } else {
            const Row *e = set[4], *f = set[5], *g = set[6], *h = set[7];
            for (int r = lo; r <= hi; ++r) {
                u[r] = ((a[r] | b[r]) | (c[r] | d[r])) | ((e[r] | f[r]) | (g[r] | h[r]));
            }
        }
        unite = u;
    }
    const Velocity vel = t.of[Index(w)];
    Row* to = next_->Of(w) + vel.vx;
    Row* seen = reached_.Of(w) + vel.vx;
    const Row* wall = wall_.data() + vel.vx;
    const Row* open = landings_ + vel.vx;
    const Row* fin = finish_.data() + vel.vx;
    Row finish = kEmpty;
    int newLo = stride_, newHi = -1;
    int crashLo = crashLo_, crashHi = crashHi_;
    // Landings on a "C" are looked for only where the rows moved to hold one.
    const bool finishes = land && lo + vel.vx <= finishHi_ && hi + vel.vx >= finishLo_;
    // One loop for each way the columns move and each kind of call, which the compiler then
    // knows: no test of them is left inside the loop.
    auto rows = [&](auto move, auto back, auto standingHere, auto landHere, auto finishesHere) {
        constexpr bool kStill = decltype(standingHere)::value;
        constexpr bool kLand = decltype(landHere)::value;
        constexpr bool kFinishes = decltype(finishesHere)::value;
        for (int r = lo; r <= hi; ++r) {
            if (!unite[r]) {
                continue;
            }
            const Row moved = move(unite[r]);
            // Standing still never crashes.
            if constexpr (!kStill) {
                if (const Row hit = moved & wall[r]) {
                    crash_[Index(r)] |= back(hit);
                    crashLo = std::min(crashLo, r);
                    crashHi = std::max(crashHi, r);
                }
            }
            if constexpr (kLand) {
                if constexpr (kFinishes) {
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
    // The kinds of call: a standing slot's moves (which Forward never lands at once), a moving
    // slot's moves kept or landed, landed where a "C" may be hit or not.
    auto kinds = [&](auto move, auto back) {
        using Yes = std::true_type;
        using No = std::false_type;
        if (standing) {
            rows(move, back, Yes{}, No{}, No{});
        } else if (!land) {
            rows(move, back, No{}, No{}, No{});
        } else if (finishes) {
            rows(move, back, No{}, Yes{}, Yes{});
        } else {
            rows(move, back, No{}, Yes{}, No{});
        }
    };
    const int d = vel.vy;
    if (d > 0) {
        kinds([d](Row a) { return ShiftUp(a, d); }, [d](Row a) { return ShiftDown(a, d); });
    } else {
        kinds([d](Row a) { return ShiftDown(a, -d); }, [d](Row a) { return ShiftUp(a, -d); });
    }
    finished_ = finished_ || static_cast<bool>(finish);
    crashLo_ = crashLo;
    crashHi_ = crashHi;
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
        const Row landed = to[r] & landings_[Index(r)] & ~seen[r];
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

// Moves each state of current_ slot v by every trial on its own, as MoveSlot does for whole
// sets (v is the standing slot with `standing`): the moves land in next_ at once, a moving state
// whose move lands on an "X" goes into crash_. For a layer of few states, where the work of
// MoveSlot for each velocity outweighs that of its few cells.
void ExactSearch::MoveStates(int v, bool standing) {
    const VelocityTables& t = Tables();
    const Row* set = current_->Of(v);
    const int trials = t.nextCount[Index(v)];
    const int* next = t.next[Index(v)].data();
    std::uint64_t finish = 0, cut = 0;
    for (int r = current_->lo[Index(v)]; r <= current_->hi[Index(v)]; ++r) {
        for (int lane = 0; lane < 2; ++lane) {
            for (std::uint64_t bits = set[r].bits[lane]; bits != 0; bits &= bits - 1) {
                const int bit = lane * 64 + std::countr_zero(bits);
                bool crashes = false;
                for (int i = 0; i < trials; ++i) {
                    const int w = next[i];
                    const Velocity vel = t.of[Index(w)];
                    const int row = r + vel.vx, to = bit + vel.vy;
                    const int word = to >> 6;
                    const std::uint64_t cell = std::uint64_t{1} << (to & 63);
                    if (!standing && (wall_[Index(row)].bits[word] & cell) != 0) {
                        crashes = true;
                        continue;
                    }
                    finish |= finish_[Index(row)].bits[word] & cell;
                    Row& seen = reached_.Of(w)[row];
                    const std::uint64_t land = landings_[Index(row)].bits[word];
                    cut |= counted_[Index(row)].bits[word] & ~land & cell;
                    if ((land & ~seen.bits[word] & cell) == 0) {
                        continue;
                    }
                    seen.bits[word] |= cell;
                    next_->Of(w)[row].bits[word] |= cell;
                    next_->Widen(w, row, row);
                    reached_.Widen(w, row, row);
                }
                if (crashes) {
                    crash_[Index(r)] |= BitAt(bit);
                    crashLo_ = std::min(crashLo_, r);
                    crashHi_ = std::max(crashHi_, r);
                }
            }
        }
    }
    finished_ = finished_ || finish != 0;
    boundCut_ = boundCut_ || cut != 0;
}

// Layer by layer, the states first reached with k moves, from `from` (of velocity slot `slot`)
// in layer 0. Per moving slot w the cells of layer
// k + 1 are those of the slots that one trial turns into w, moved by w, on a landing that
// continues the route and not reached with w before. A moving state whose trial lands on an
// "X" crashes: its cell, standing still, joins layer k unless it stood still in an earlier one.
// Ends at the first layer from which a move lands on a "C" (true, with length_ set) or when a
// layer reaches nothing new (false, with length_ the last layer). With a bound, a move lands only
// where BoundLandings lets it.
bool ExactSearch::Forward(const CarState& from, int slot, SearchObserver* observer, int bound) {
    const VelocityTables& t = Tables();
    landings_ = open_.data();
    counted_ = open_.data();
    boundCut_ = false;
    SlotMask fedByStanding;
    for (int i = 0; i < t.nextCount[kStandingSlot]; ++i) {
        fedByStanding.Add(t.next[kStandingSlot][Index(i)]);
    }
    // Layer 0: the state to start from. Standing still it joins the layer as a crash does;
    // moving, it is the layer's one moving state.
    const int row = from.pos.row + kRowMargin;
    if (observer != nullptr) {
        cellsReached_.assign(Index(stride_), kEmpty);
        cellsNext_.assign(Index(stride_), kEmpty);
        cellsReached_[Index(row)] = Bit(from.pos.col);
    }
    crashLo_ = stride_;
    crashHi_ = -1;
    if (slot == kStandingSlot) {
        crash_[Index(row)] = Bit(from.pos.col);
        crashLo_ = crashHi_ = row;
    } else {
        layers_.Grow(0);
        current_->Of(slot)[row] = Bit(from.pos.col);
        current_->Widen(slot, row, row);
        reached_.Of(slot)[row] = Bit(from.pos.col);
        reached_.Widen(slot, row, row);
        layers_.Store(0, slot, current_->Of(slot), row, row);
    }
    for (int k = 0;; ++k) {
        if (bound != kUnbounded) {
            BoundLandings(bound, k);
            landings_ = bounded_.data();
            counted_ = distancesDone_ ? measured_.data() : open_.data();
        }
        layers_.Grow(k + 1);
        // A layer of few states state by state, a dense one on the sets of each velocity.
        const bool sparse = !current_->MoreThan(kSparseLayer);
        boundCut_ = boundCut_ || (!sparse && bound != kUnbounded);
        // next_ is empty; current_ holds the moving states of layer k. Their moves; on sets,
        // those of the slots that standing states feed too wait for them.
        if (sparse) {
            current_->full.ForEach([&](int v) { MoveStates(v, false); });
        } else {
            for (int w = 0; w < kMoving; ++w) {
                if ((t.from[Index(w)] & current_->full).Any()) {
                    MoveSlot(w, false, !fedByStanding.Has(w), k + 1);
                }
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
        if (sparse) {
            if (lo <= hi) {
                MoveStates(kStandingSlot, true);
            }
            next_->full.ForEach([&](int w) {
                layers_.Store(k + 1, w, next_->Of(w), next_->lo[Index(w)], next_->hi[Index(w)]);
            });
        } else {
            fedByStanding.ForEach([&](int w) {
                MoveSlot(w, true, false, k + 1);
                Land(w, k + 1);
            });
        }
        if (observer != nullptr && (finished_ || next_->full.Any())) {
            Tell(k + 1, *observer);
        }
        if (finished_) {
            length_ = k + 1;
            return true;
        }
        current_->Clear();
        if (!next_->full.Any()) {
            length_ = k;  // the last layer with a state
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

// Layer by layer from the last, the states that lie on a shortest route: one of the last layer
// when one of its trials lands on a "C"; one of an earlier layer k when one of its trials moves
// to such a state of layer k + 1; and a moving one also when it crashes into such a standing
// state of layer k. These are looked for among the states of layer k as the pass forward stored
// them, slot by slot over the slots that layer holds.
void ExactSearch::Backward() {
    const VelocityTables& t = Tables();
    const int last = length_ - 1;
    // The sets of the pass forward's layers, which it needs no more, hold the states on a route
    // of layers k + 1 and k: memory that the search has touched already.
    current_->Clear();
    next_->Clear();
    SlotSets* later = current_;
    SlotSets* here = next_;
    onRoute_.Grow(last);
    for (int k = last; k >= 0; --k) {
        // Only the slots of layer k can hold its states.
        const SlotMask slots = layers_.Slots(k);
        // The states that a move takes onto a route, or onto a "C".
        auto pushBack = [&](int w, const Row* target, int lo, int hi) {
            const SlotMask sources = t.from[Index(w)] & slots;
            if (!sources.Any()) {
                return;
            }
            const Velocity vel = t.of[Index(w)];
            for (int r = lo; r <= hi; ++r) {
                if (!target[r]) {
                    continue;
                }
                const Row back = Shift(target[r], -vel.vy);
                const int from = r - vel.vx;
                sources.ForEach([&](int v) {
                    if (const Row on = back & layers_.RowOf(k, v, from)) {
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
        SlotMask moving = slots;
        moving.Remove(kStandingSlot);
        for (int r = here->lo[kStandingSlot]; r <= here->hi[kStandingSlot]; ++r) {
            if (!still[r]) {
                continue;
            }
            moving.ForEach([&](int v) {
                const Row candidates = still[r] & layers_.RowOf(k, v, r);
                if (!candidates) {
                    return;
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
            });
        }
        here->full.ForEach([&](int v) {
            onRoute_.Store(k, v, here->Of(v), here->lo[Index(v)], here->hi[Index(v)]);
        });
        later->Clear();
        std::swap(later, here);
    }
    later->Clear();
}

// The walk from `from` that takes, at every state, the first outcome in trial order that stays
// on a shortest route.
std::optional<ExactRoute> ExactSearch::Find(const RaceState& s, const CarState& from,
                                            BlockedCells blocked, SearchObserver* observer,
                                            Bounds bounds) {
    if (from.pos.row < 1 || from.pos.row > s.rows || from.pos.col < 1 || from.pos.col > s.cols ||
        from.vx < -MaxSpeed || from.vx > MaxSpeed || from.vy < -MaxSpeed || from.vy > MaxSpeed) {
        return std::nullopt;
    }
    const VelocityTables& t = Tables();
    const int slot = t.SlotOf(from);
    if (slot < 0) {
        return std::nullopt;
    }
    Prepare(s, blocked);
    if (bounds == Bounds::None) {
        PrepareSets();
        if (!Forward(from, slot, observer, kUnbounded)) {
            return std::nullopt;
        }
    } else {
        const int least = MovesToFinish(from);
        if (least < 0) {
            return std::nullopt;
        }
        // Bounds from the least number of moves up, each search starting again with more room.
        // Once a search costs little more than the one before, the states within the bound are
        // most of those the car can reach, and the next search has no bound. A search whose
        // bound left out no landing was the search without one.
        std::size_t before = 0;  // rows stored by the search before
        const bool small = bounds == Bounds::OnLargeMaps && LandingCount() < kBoundedLandings;
        for (int slack = 0, bound = small ? kUnbounded : least;;) {
            PrepareSets();
            if (Forward(from, slot, nullptr, bound)) {
                break;
            }
            // Every layer up to the last one's (length_) let a move land on a cell of any count.
            const bool leftOutNone =
                distancesDone_ && bound - length_ - 1 >= static_cast<int>(distanceFirst_.size());
            if (bound == kUnbounded || leftOutNone || !boundCut_) {
                return std::nullopt;
            }
            const std::size_t cost = layers_.cells.size();
            const bool growing = cost < kSmallSearch || cost >= kGrowth * before;
            before = cost;
            slack += std::max(1, slack / 2);
            bound = growing ? least + slack : kUnbounded;
        }
    }
    Backward();
    auto onRoute = [&](int layer, const CarState& c) {
        return layer < length_ &&
               onRoute_.Has(layer, t.SlotOf(c), c.pos.row + kRowMargin, Bit(c.pos.col));
    };
    return WalkMarkedRoute(s, from, blocked, length_, onRoute);
}

}  // namespace

std::optional<ExactRoute> FindExactRouteByRows(const RaceState& s, const CarState& from,
                                               BlockedCells blocked, SearchObserver* observer,
                                               Bounds bounds) {
    static ExactSearch search;
    return search.Find(s, from, blocked, observer, bounds);
}

// A small map in one word per set, where the whole search costs less than the count of jumps to
// a finish would on a larger one; a larger map row by row, with bounds on the moves where it has
// many landings. An observer's run row by row and without bounds: it is told the cells of every
// layer the search reaches.
std::optional<ExactRoute> FindExactRoute(const RaceState& s, const CarState& from,
                                         BlockedCells blocked, SearchObserver* observer) {
    if (observer != nullptr) {
        return FindExactRouteByRows(s, from, blocked, observer, Bounds::None);
    }
    if (PackedSearchTakes(s, from)) {
        return FindExactRoutePacked(s, from, blocked);
    }
    return FindExactRouteByRows(s, from, blocked, nullptr, Bounds::OnLargeMaps);
}

std::optional<ExactRoute> FindExactRoute(const RaceState& s, SearchObserver* observer) {
    return FindExactRoute(s, CarState{s.start, 0, 0}, {}, observer);
}

std::optional<ExactRoute> FindExactRoute(const RaceState& s) {
    return FindExactRoute(s, nullptr);
}

MoveOutcome OutcomeOf(const RaceState& s, const CarState& from, int trial, BlockedCells blocked) {
    const Acceleration a = TrialOrder[trial];
    const int vx = std::clamp<int>(from.vx + a.dvx, -MaxSpeed, MaxSpeed);
    const int vy = std::clamp<int>(from.vy + a.dvy, -MaxSpeed, MaxSpeed);
    const int row = from.pos.row + vx, col = from.pos.col + vy;
    if (vx == 0 || vy == 0 || row < 1 || row >= s.rows || col < 1 || col >= s.cols) {
        return MoveOutcome{OutcomeKind::None, from, false, from.pos};
    }
    const GridPos aim{static_cast<Int16>(row), static_cast<Int16>(col)};
    const char ch = s.map.At(row, col, "OutcomeOf (map index)");
    const bool isBlocked = std::find(blocked.begin(), blocked.end(), aim) != blocked.end();
    if (ch == WallChar || isBlocked) {
        // A crash stops the car where it stands; standing, it changes nothing.
        if (from.vx == 0 && from.vy == 0) {
            return MoveOutcome{OutcomeKind::None, from, false, from.pos};
        }
        return MoveOutcome{OutcomeKind::Crash, CarState{from.pos, 0, 0}, false, aim};
    }
    return MoveOutcome{OutcomeKind::Move,
                       CarState{aim, static_cast<Int16>(vx), static_cast<Int16>(vy)},
                       ch == FinishChar, aim};
}

}  // namespace gridrace
