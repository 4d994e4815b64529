// The exact route against a reference that applies its rule literally: the fewest moves d from
// every state, found by relaxing all states until nothing changes, and from the start the first
// acceleration in trial order whose outcome keeps d falling by one move (or stays level through
// a crash).
#include "search/exact_route.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "check/track_check.hpp"
#include "search/exact_route_engines.hpp"
#include "search/plain/plain_route.hpp"
#include "search/search_observer.hpp"
#include "search_support.hpp"

namespace gridrace {
namespace {

using Lines = std::vector<std::string>;

constexpr int kAccel[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

struct Reference {
    const Lines& track;
    int rows = static_cast<int>(track.size());
    int cols = static_cast<int>(track.front().size());
    std::map<std::tuple<int, int, int, int>, int> d;  // absent: no route from there

    enum Kind { None, Crash, Move, Finish };
    struct Outcome {
        Kind kind;
        int row, col, vx, vy;
    };

    Outcome Try(int r, int c, int vx, int vy, int a) const {
        const int nx = std::clamp(vx + kAccel[a][0], -5, 5);
        const int ny = std::clamp(vy + kAccel[a][1], -5, 5);
        const int tr = r + nx, tc = c + ny;
        if (nx == 0 || ny == 0 || tr < 1 || tc < 1 || tr >= rows || tc >= cols) {
            return {None, r, c, vx, vy};
        }
        const char at = track[tr - 1][tc - 1];
        if (at == 'X') {
            return {vx == 0 && vy == 0 ? None : Crash, r, c, 0, 0};
        }
        return {at == 'C' ? Finish : Move, tr, tc, nx, ny};
    }

    int D(int r, int c, int vx, int vy) const {
        auto it = d.find({r, c, vx, vy});
        return it == d.end() ? INT_MAX : it->second;
    }

    // d of the state an outcome leads to, counted from the state it leaves.
    int Through(const Outcome& o) const {
        if (o.kind == Finish) {
            return 1;
        }
        if (o.kind == None) {
            return INT_MAX;
        }
        const int rest = D(o.row, o.col, o.vx, o.vy);
        return rest == INT_MAX ? INT_MAX : rest + (o.kind == Move ? 1 : 0);
    }

    explicit Reference(const Lines& t) : track(t) {
        for (bool changed = true; changed;) {
            changed = false;
            for (int r = 1; r <= rows; ++r) {
                for (int c = 1; c <= cols; ++c) {
                    for (int vx = -5; vx <= 5; ++vx) {
                        for (int vy = -5; vy <= 5; ++vy) {
                            int best = D(r, c, vx, vy);
                            for (int a = 0; a < 8; ++a) {
                                best = std::min(best, Through(Try(r, c, vx, vy, a)));
                            }
                            if (best < D(r, c, vx, vy)) {
                                d[{r, c, vx, vy}] = best;
                                changed = true;
                            }
                        }
                    }
                }
            }
        }
    }

    // The route file's moves, "vx,vy" separated by blanks; "none" when no route exists.
    std::string Route(int r, int c) const {
        if (D(r, c, 0, 0) == INT_MAX) {
            return "none";
        }
        std::string moves;
        for (int vx = 0, vy = 0;;) {
            const int here = D(r, c, vx, vy);
            Outcome o{None, 0, 0, 0, 0};
            for (int a = 0; a < 8; ++a) {
                o = Try(r, c, vx, vy, a);
                const int through = Through(o);
                if (through == here && (o.kind == Crash ? D(o.row, o.col, 0, 0) == here
                                                        : through != INT_MAX)) {
                    break;
                }
            }
            r = o.row;
            c = o.col;
            vx = o.vx;
            vy = o.vy;
            if (o.kind == Crash) {
                continue;
            }
            if (!moves.empty()) {
                moves += ' ';
            }
            moves += std::to_string(vx) + "," + std::to_string(vy);
            if (o.kind == Finish) {
                return moves;
            }
        }
    }
};

std::string Exact(const Lines& track) {
    auto s = test::TrackState(track);
    std::optional<ExactRoute> route = FindExactRoute(*s);
    if (!route) {
        return "none";
    }
    EXPECT_EQ(route->cells.size(), route->moves.size() + 1);
    for (std::size_t i = 0; i < route->moves.size(); ++i) {
        // Each cell is the one before it moved by the move's velocity.
        EXPECT_EQ(route->cells[i + 1].row, route->cells[i].row + route->moves[i].vx);
        EXPECT_EQ(route->cells[i + 1].col, route->cells[i].col + route->moves[i].vy);
    }
    return FormatMoves(route->moves);
}

std::pair<int, int> StartOf(const Lines& track) {
    auto s = test::TrackState(track);
    return {s->start.row, s->start.col};
}

TEST(ExactRoute, TheTieBreakOnHandDrawnTracks) {
    struct Case {
        const char* name;
        Lines track;
        std::string route;
    };
    const Case cases[] = {
        // From (3, 2) the move -1,1 comes first; on row 2 every move leaves rows 1..4 or hits
        // the top wall, and the crash of acceleration (0, 1) comes first; from the standstill
        // 1,-1 leads back to the start, so 1,1 is taken, then 1,2 lands on the finish column.
        {"the worked example",
         {"XXXXXXX", "X....CX", "XS...CX", "X....CX", "XXXXXXX"},
         "-1,1 1,1 1,2"},
        // Open ground and a finish line: many routes of two moves. From the standstill 1,-1 is
        // the first acceleration that stays shortest, and from there 2,-2 (before 2,-1 and the
        // others) lands on the line.
        {"an open field",
         {"XXXXXXXXX", "X.......X", "X.......X", "X...S...X", "X.......X", "X.......X",
          "XCCCCCCCX", "XXXXXXXXX"},
         "1,-1 2,-2"},
        // The route leaves the start, crashes, comes back over the start with velocity -1,-1 and
        // jumps the wall beside it onto the finish.
        {"over the start again",
         {"XXXXXXXX", "XC.XXXXX", "X.XXXXXX", "XXXSXXXX", "XXXX.XXX", "XXXXXXXX", "XXXXXXXX"},
         "1,1 -1,-1 -2,-2"},
        {"no route", {"XXXXX", "XS.CX", "XXXXX"}, "none"},
    };
    for (const Case& c : cases) {
        const auto [row, col] = StartOf(c.track);
        const std::string reference = Reference(c.track).Route(row, col);
        EXPECT_EQ(Exact(c.track), reference) << c.name;
        EXPECT_EQ(reference, c.route) << c.name;
    }
}

// One acceleration from a state: the move rules at walls, at the border, at the speed limit and
// from a standstill; then, on every state of random fields, the reference's rule.
TEST(ExactRoute, TheOutcomeOfOneAcceleration) {
    const Lines small = {"XXXXXXX", "X..X.CX", "XS....X", "X.....X", "XXXXXXX"};
    Lines open(12, "XXXXXXXXXXXX");
    for (std::size_t r = 1; r < 11; ++r) {
        open[r] = "X..........X";
    }
    using K = OutcomeKind;
    struct Case {
        const char* name;
        const Lines& track;
        int row, col, vx, vy, trial;
        K kind;
        int toRow, toCol, toVx, toVy;
        bool finish;
    };
    const Case cases[] = {
        {"onto open ground", small, 3, 2, 0, 0, 7, K::Move, 4, 3, 1, 1, false},
        {"onto a finish", small, 3, 4, 0, 1, 2, K::Move, 2, 6, -1, 2, true},
        {"a component 0", small, 3, 2, 0, 0, 1, K::None, 3, 2, 0, 0, false},
        {"to a standstill", small, 3, 3, 1, 1, 0, K::None, 3, 3, 1, 1, false},
        {"into a wall", small, 3, 3, 0, 1, 1, K::Crash, 3, 3, 0, 0, false},
        {"into the border wall", small, 3, 3, -1, 0, 2, K::Crash, 3, 3, 0, 0, false},
        {"into a wall standing", small, 3, 2, 0, 0, 0, K::None, 3, 2, 0, 0, false},
        {"onto the last row", small, 4, 2, 0, 0, 7, K::None, 4, 2, 0, 0, false},
        {"onto the last column", small, 3, 5, 0, 1, 7, K::None, 3, 5, 0, 1, false},
        {"off the map", small, 2, 2, -1, -1, 0, K::None, 2, 2, -1, -1, false},
        {"at the speed limit", open, 2, 2, 5, 5, 7, K::Move, 7, 7, 5, 5, false},
        {"below the speed limit", open, 2, 2, 5, 5, 5, K::Move, 7, 6, 5, 4, false},
        {"at the negative limit", open, 8, 8, -5, -5, 0, K::Move, 3, 3, -5, -5, false},
    };
    for (const Case& c : cases) {
        auto s = test::TrackState(c.track);
        const CarState from{GridPos{static_cast<Int16>(c.row), static_cast<Int16>(c.col)},
                            static_cast<Int16>(c.vx), static_cast<Int16>(c.vy)};
        const MoveOutcome o = OutcomeOf(*s, from, c.trial);
        EXPECT_EQ(o.kind, c.kind) << c.name;
        EXPECT_EQ(std::tie(o.to.pos.row, o.to.pos.col, o.to.vx, o.to.vy),
                  std::make_tuple(c.toRow, c.toCol, c.toVx, c.toVy))
            << c.name;
        EXPECT_EQ(o.finish, c.finish) << c.name;
        // A move aims at its landing, a crash at the wall it hits, none at the car's own cell.
        const int aimRow = c.kind == K::Crash ? c.row + c.vx + TrialOrder[c.trial].dvx : c.toRow;
        const int aimCol = c.kind == K::Crash ? c.col + c.vy + TrialOrder[c.trial].dvy : c.toCol;
        EXPECT_EQ(std::tie(o.aim.row, o.aim.col), std::make_tuple(aimRow, aimCol)) << c.name;
    }

    std::mt19937 engine(7);
    for (int n = 0; n < 5; ++n) {
        Lines track(6, std::string(8, '.'));
        for (auto& line : track) {
            for (char& ch : line) {
                const unsigned roll = engine() % 100;
                ch = roll < 25 ? 'X' : roll < 35 ? 'C' : '.';
            }
        }
        const Reference reference(track);
        auto s = test::TrackState(track);
        for (int r = 1; r <= 6; ++r) {
            for (int c = 1; c <= 8; ++c) {
                for (int vx = -5; vx <= 5; ++vx) {
                    for (int vy = -5; vy <= 5; ++vy) {
                        for (int a = 0; a < 8; ++a) {
                            const Reference::Outcome want = reference.Try(r, c, vx, vy, a);
                            const MoveOutcome o = OutcomeOf(
                                *s,
                                CarState{GridPos{static_cast<Int16>(r), static_cast<Int16>(c)},
                                         static_cast<Int16>(vx), static_cast<Int16>(vy)},
                                a);
                            const Reference::Kind kind =
                                o.kind == K::None    ? Reference::None
                                : o.kind == K::Crash ? Reference::Crash
                                : o.finish           ? Reference::Finish
                                                     : Reference::Move;
                            ASSERT_EQ(std::tie(kind, o.to.pos.row, o.to.pos.col, o.to.vx, o.to.vy),
                                      std::tie(want.kind, want.row, want.col, want.vx, want.vy));
                        }
                    }
                }
            }
        }
    }
}

// Small fields of random walls and finish cells, from a fixed seed: the same tracks everywhere.
TEST(ExactRoute, EqualsTheReferenceOnRandomFields) {
    std::mt19937 engine(12);
    int routes = 0;
    for (int n = 0; n < 60; ++n) {
        const int rows = 4 + static_cast<int>(engine() % 6), cols = 4 + static_cast<int>(engine() % 7);
        Lines track(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '.'));
        for (auto& line : track) {
            for (char& ch : line) {
                const unsigned roll = engine() % 100;
                ch = roll < 18 ? 'X' : roll < 22 ? 'C' : '.';
            }
        }
        track[engine() % rows][engine() % cols] = 'S';
        const auto [row, col] = StartOf(track);
        const std::string reference = Reference(track).Route(row, col);
        std::string shown;
        for (const auto& line : track) {
            shown += line + "\n";
        }
        EXPECT_EQ(Exact(track), reference) << shown;
        routes += reference != "none" ? 1 : 0;
    }
    EXPECT_GT(routes, 15);  // the fields are not all without a route
}

// Random small fields from a fixed seed, with a start: the same tracks everywhere.
std::vector<Lines> RandomFields(unsigned seed, int count) {
    std::mt19937 engine(seed);
    std::vector<Lines> fields;
    for (int n = 0; n < count; ++n) {
        const int rows = 4 + static_cast<int>(engine() % 9), cols = 4 + static_cast<int>(engine() % 9);
        Lines track(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '.'));
        for (auto& line : track) {
            for (char& ch : line) {
                const unsigned roll = engine() % 100;
                ch = roll < 15 ? 'X' : roll < 19 ? 'C' : '.';
            }
        }
        track[engine() % static_cast<unsigned>(rows)][engine() % static_cast<unsigned>(cols)] = 'S';
        fields.push_back(track);
    }
    return fields;
}

bool SameRoute(const ExactRoute& a, const ExactRoute& b) {
    return FormatMoves(a.moves) == FormatMoves(b.moves) &&
           std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), b.cells.end(),
                      [](GridPos p, GridPos q) { return p.row == q.row && p.col == q.col; });
}

// FindExactRoute; the search row by row, with the bounds on the moves and without, must find the
// same route, with the same first step and crashes, or none as well (FindExactRoute takes the
// packed search where it can, else the bounded one).
std::optional<ExactRoute> EverySearch(const RaceState& s, const CarState& from,
                                       BlockedCells blocked = {}) {
    std::optional<ExactRoute> route = FindExactRoute(s, from, blocked);
    for (const Bounds bounds : {Bounds::None, Bounds::ByDistance}) {
        const std::optional<ExactRoute> byRows =
            FindExactRouteByRows(s, from, blocked, nullptr, bounds);
        EXPECT_EQ(route.has_value(), byRows.has_value());
        if (route && byRows) {
            EXPECT_TRUE(SameRoute(*route, *byRows)) << FormatMoves(route->moves);
            EXPECT_EQ(std::tie(route->firstTrial, route->crashes),
                      std::tie(byRows->firstTrial, byRows->crashes));
        }
    }
    return route;
}

// From any state of the route from the start, the route is the rest of it; its first step is
// the outcome that the walk takes there, and the crashes on the way add up.
TEST(ExactRoute, FromAStateOfTheRouteItIsTheRestOfIt) {
    int states = 0;
    for (const Lines& track : RandomFields(31, 300)) {
        auto s = test::TrackState(track);
        const std::optional<ExactRoute> whole = FindExactRoute(*s);
        if (!whole) {
            continue;
        }
        std::size_t crashesAfter = whole->crashes;
        for (std::size_t i = 0; i < whole->moves.size(); ++i) {
            const CarState from =
                i == 0 ? CarState{s->start, 0, 0}
                       : CarState{whole->cells[i], whole->moves[i - 1].vx, whole->moves[i - 1].vy};
            const std::optional<ExactRoute> rest = EverySearch(*s, from);
            ASSERT_TRUE(rest);
            ExactRoute tail;
            tail.moves.assign(whole->moves.begin() + static_cast<long>(i), whole->moves.end());
            tail.cells.assign(whole->cells.begin() + static_cast<long>(i), whole->cells.end());
            EXPECT_TRUE(SameRoute(*rest, tail)) << FormatMoves(rest->moves);
            // The first step: a crash (the car stays, standing) or the route's next move.
            const MoveOutcome first = OutcomeOf(*s, from, rest->firstTrial);
            if (first.kind == OutcomeKind::Crash) {
                EXPECT_GT(rest->crashes, 0u);
            } else {
                ASSERT_EQ(first.kind, OutcomeKind::Move);
                EXPECT_EQ(std::tie(first.to.vx, first.to.vy),
                          std::tie(rest->moves[0].vx, rest->moves[0].vy));
            }
            EXPECT_LE(rest->crashes, crashesAfter);
            crashesAfter = rest->crashes;
            ++states;
        }
    }
    EXPECT_GT(states, 300);
    // States that no move gives, and off the map.
    auto s = test::TrackState({"XXXXX", "XS..X", "X..CX", "XXXXX"});
    for (const CarState& from : {CarState{{2, 2}, 0, 1}, CarState{{2, 2}, 6, 1},
                                 CarState{{0, 2}, 0, 0}, CarState{{2, 6}, 0, 0}}) {
        EXPECT_FALSE(FindExactRoute(*s, from, {}));
    }
}

// A blocked cell is a wall for landing: the outcomes and the route are those of the map with an
// "X" there, from every state; a car standing still beside it does not crash.
TEST(ExactRoute, ABlockedCellIsAWallForLanding) {
    std::mt19937 engine(5);
    int blockedRoutes = 0;
    for (const Lines& track : RandomFields(17, 40)) {
        auto s = test::TrackState(track);
        const int rows = s->rows, cols = s->cols;
        GridPos b{};
        do {
            b = GridPos{static_cast<Int16>(1 + engine() % static_cast<unsigned>(rows)),
                        static_cast<Int16>(1 + engine() % static_cast<unsigned>(cols))};
        } while (b.row == s->start.row && b.col == s->start.col);
        Lines walled = track;
        walled[static_cast<std::size_t>(b.row - 1)][static_cast<std::size_t>(b.col - 1)] = 'X';
        auto w = test::TrackState(walled);
        const GridPos blocked[] = {b};
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                for (int vx = -1; vx <= 1; ++vx) {
                    for (int vy = -1; vy <= 1; ++vy) {
                        const CarState from{GridPos{static_cast<Int16>(r), static_cast<Int16>(c)},
                                            static_cast<Int16>(vx), static_cast<Int16>(vy)};
                        for (int a = 0; a < TrialCount; ++a) {
                            const MoveOutcome got = OutcomeOf(*s, from, a, blocked);
                            const MoveOutcome want = OutcomeOf(*w, from, a);
                            ASSERT_EQ(std::tie(got.kind, got.to.pos.row, got.to.pos.col, got.to.vx,
                                               got.to.vy, got.finish, got.aim.row, got.aim.col),
                                      std::tie(want.kind, want.to.pos.row, want.to.pos.col,
                                               want.to.vx, want.to.vy, want.finish, want.aim.row,
                                               want.aim.col));
                        }
                        if ((vx == 0) != (vy == 0)) {
                            continue;
                        }
                        const std::optional<ExactRoute> got = EverySearch(*s, from, blocked);
                        const std::optional<ExactRoute> want = EverySearch(*w, from);
                        ASSERT_EQ(got.has_value(), want.has_value());
                        if (got) {
                            ASSERT_TRUE(SameRoute(*got, *want)) << FormatMoves(got->moves);
                            ASSERT_EQ(std::tie(got->firstTrial, got->crashes),
                                      std::tie(want->firstTrial, want->crashes));
                            ++blockedRoutes;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(blockedRoutes, 1000);
}

// On a map too large for the packed search, the search first counts the jumps from each cell to a
// finish. Behind walls thicker than a jump it answers that no route exists; where the jumps must
// wind down a whole serpentine of thick walls, the route is still found. A car walled in where it
// starts, one jump from a way to the finish, has no route either: the bounded search, restarted
// with ever larger bounds, ends once the bound leaves nothing out.
TEST(ExactRoute, AFinishBeyondEveryJumpHasNoRouteAndOneAtTheEndOfAWindingWayHasOne) {
    // Corridors four rows high between walls six rows thick, joined at alternate ends by ways
    // four columns wide.
    Lines winding(90, std::string(40, 'X'));
    bool right = true;
    int top = 1;
    for (; top + 3 < 89; top += 10) {
        for (int r = top; r < top + 4; ++r) {
            winding[static_cast<std::size_t>(r)].replace(1, 38, 38, '.');
        }
        for (int r = top + 4; r < top + 10 && r < 89; ++r) {
            winding[static_cast<std::size_t>(r)].replace(right ? 35 : 1, 4, 4, '.');
        }
        right = !right;
    }
    winding[1][1] = 'S';
    winding[static_cast<std::size_t>(top - 8)][right ? 1u : 38u] = 'C';
    Lines fenced(40, std::string(40, '.'));
    for (int r = 0; r < 13; ++r) {
        fenced[static_cast<std::size_t>(r)].replace(0, 13, 13, 'X');
    }
    fenced[6][6] = 'C';
    fenced[30][30] = 'S';
    Lines walledIn(60, std::string(60, '.'));
    for (int r = 29; r <= 31; ++r) {
        walledIn[static_cast<std::size_t>(r)].replace(29, 3, 3, 'X');
    }
    walledIn[30][30] = 'S';
    walledIn[50][50] = 'C';
    for (const auto& [track, route] : {std::pair{winding, true}, std::pair{fenced, false},
                                       std::pair{walledIn, false}}) {
        auto s = test::TrackState(track);
        ASSERT_FALSE(PackedSearchTakes(*s, CarState{s->start, 0, 0}));
        const std::optional<ExactRoute> got = EverySearch(*s, CarState{s->start, 0, 0});
        const std::optional<ExactRoute> want = FindPlainExactRoute(*s);
        ASSERT_EQ(want.has_value(), route);
        ASSERT_EQ(got.has_value(), route);
        if (route) {
            EXPECT_TRUE(SameRoute(*got, *want)) << FormatMoves(got->moves);
        }
    }
}

// What an observer is told of the exact search: per move count the cells first reached, in
// the order of the map.
struct MoveCounts : SearchObserver {
    std::string told;
    void RoundEnded(long, std::span<const GridPos>, std::span<const GridPos>) override {}
    void MovesReached(int moves, std::span<const GridPos> reached) override {
        std::vector<std::pair<int, int>> cells;
        for (const GridPos p : reached) {
            cells.emplace_back(p.row, p.col);
        }
        std::sort(cells.begin(), cells.end());
        told += std::to_string(moves);
        told += ':';
        for (const auto& [row, col] : cells) {
            told += ' ';
            told += std::to_string(row);
            told += ',';
            told += std::to_string(col);
        }
        told += '\n';
    }
};

// Generated tracks of every size up to 100 x 100, from a fixed seed: fields of random walls of
// every density with finish cells strewn, in a line or alone, and winding corridors of every
// width with gaps in their walls; the start anywhere (on the last row or column too, where no
// move lands) or missing. The exact route equals the plain search's, and so does what an observer
// is told.
TEST(ExactRoute, EqualsThePlainSearchOnGeneratedTracks) {
    std::mt19937 engine(24);
    auto below = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
    int routes = 0, longRoutes = 0, failures = 0, packed = 0;
    for (int n = 0; n < 3000 && failures < 3; ++n) {
        // Mostly small tracks, a tenth up to the limit.
        const int limit = n % 10 == 0 ? 100 : n % 10 < 4 ? 40 : 15;
        const int rows = 1 + below(limit), cols = 1 + below(limit);
        Lines track(static_cast<std::size_t>(rows),
                    std::string(static_cast<std::size_t>(cols), '.'));
        auto at = [&](int r, int c) -> char& {
            return track[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        };
        switch (n % 3) {
            case 0: {  // walls and finish cells strewn, sometimes a finish line too
                const int walls = below(50), finishes = below(4);
                for (int r = 0; r < rows; ++r) {
                    for (int c = 0; c < cols; ++c) {
                        const int roll = below(100);
                        at(r, c) = roll < walls              ? 'X'
                                   : roll < walls + finishes ? 'C'
                                   : roll < 97               ? '.'
                                                             : ':';
                    }
                }
                if (below(3) == 0) {
                    const int r = below(rows);
                    for (int c = below(cols); c < cols; ++c) {
                        at(r, c) = 'C';
                    }
                }
                break;
            }
            case 1: {  // fewer walls and one finish cell
                const int walls = below(30);
                for (int r = 0; r < rows; ++r) {
                    for (int c = 0; c < cols; ++c) {
                        at(r, c) = below(100) < walls ? 'X' : '.';
                    }
                }
                at(below(rows), below(cols)) = 'C';
                break;
            }
            default: {  // corridors joined at alternate ends, gaps in their walls, a finish at
                        // the end
                const int width = 1 + below(6), gaps = below(3);
                bool right = true;
                for (int r = width; r < rows; r += width + 1) {
                    for (int c = 0; c < cols; ++c) {
                        at(r, c) = 'X';
                    }
                    at(r, right ? std::max(0, cols - 2) : 0) = '.';
                    for (int g = 0; g < gaps; ++g) {
                        at(r, below(cols)) = '.';
                    }
                    right = !right;
                }
                // On the last row and column no move lands.
                at(std::max(0, rows - 2), right ? std::max(0, cols - 2) : 0) = 'C';
                break;
            }
        }
        if (below(20) != 0) {
            at(below(std::max(1, rows / (n % 3 == 2 ? 4 : 1))), below(cols)) = 'S';
        }
        auto s = test::TrackState(track);
        // Every third track watched; the others as the program mostly runs it.
        MoveCounts exactTold, plainTold;
        const bool watched = n % 3 == 1;
        const std::optional<ExactRoute> exact =
            watched ? FindExactRoute(*s, &exactTold) : EverySearch(*s, CarState{s->start, 0, 0});
        const std::optional<ExactRoute> plain = FindPlainExactRoute(*s, &plainTold);
        const std::string got = exact ? FormatMoves(exact->moves) : "none";
        const std::string want = plain ? FormatMoves(plain->moves) : "none";
        const bool cellsEqual =
            exact.has_value() == plain.has_value() &&
            (!exact || std::equal(exact->cells.begin(), exact->cells.end(), plain->cells.begin(),
                                  plain->cells.end(), [](GridPos a, GridPos b) {
                                      return a.row == b.row && a.col == b.col;
                                  }));
        if (got != want || !cellsEqual || (watched && exactTold.told != plainTold.told)) {
            ++failures;
            std::string shown;
            for (const auto& line : track) {
                shown += line + "\n";
            }
            ADD_FAILURE() << "track " << n << ":\n"
                          << shown << "exact: " << got << "\nplain: " << want << "\ntold:\n"
                          << exactTold.told << "plain told:\n"
                          << plainTold.told;
        }
        routes += plain ? 1 : 0;
        packed += !watched && PackedSearchTakes(*s, CarState{s->start, 0, 0}) ? 1 : 0;
        longRoutes += plain && plain->moves.size() >= 10 ? 1 : 0;
    }
    // Neither routes nor their absence are rare.
    EXPECT_GT(routes, 600);
    EXPECT_LT(routes, 2400);
    EXPECT_GT(longRoutes, 100);
    // The packed search on small tracks, and the one row by row beside it.
    EXPECT_GT(packed, 300);
}

}  // namespace
}  // namespace gridrace
