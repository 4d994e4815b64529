// The shortest route under the move rules, against hand-worked tracks and the program's own
// route on real tracks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "search/exact_route.hpp"
#include "check/track_check.hpp"
#include "map/map_loader.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;

// The track loaded as the program loads it.
std::unique_ptr<RaceState> Loaded(const std::string& path) {
    auto s = test::NewState();
    Assign(s->textFile, path);
    Reset(s->textFile);
    LoadMap(*s);
    MeasureMap(*s);
    FindStart(*s);
    return s;
}

std::unique_ptr<RaceState> LoadedBytes(const std::string& bytes) {
    test::TempDir dir;
    test::WriteFile(dir / "t.txt", bytes);
    return Loaded(dir / "t.txt");
}

int Clamp(int v) {
    return v > MaxSpeed ? MaxSpeed : v < -MaxSpeed ? -MaxSpeed : v;
}

// Whether some acceleration other than (0, 0) turns velocity (vx, vy) into `to`.
bool Accelerates(int vx, int vy, const Move& to) {
    for (int ax = -1; ax <= 1; ++ax) {
        for (int ay = -1; ay <= 1; ++ay) {
            if ((ax != 0 || ay != 0) && Clamp(vx + ax) == to.vx && Clamp(vy + ay) == to.vy) {
                return true;
            }
        }
    }
    return false;
}

// Drives `moves` from the start under the move rules, allowing a crash (the car stops where it
// stands) before a move that the velocity cannot reach otherwise. Empty when the route is
// legal and ends on its first "C"; else what is wrong.
std::string Replay(const RaceState& s, const std::vector<Move>& moves) {
    auto at = [&](int r, int c) { return s.map.At(r, c, "Replay"); };
    auto inside = [&](int r, int c) { return r >= 1 && c >= 1 && r < s.rows && c < s.cols; };
    int r = s.start.row, c = s.start.col, vx = 0, vy = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const std::string which = "move " + std::to_string(i + 1) + " ";
        if (m.vx == 0 || m.vy == 0) {
            return which + "has a zero component";
        }
        if (!Accelerates(vx, vy, m)) {
            bool crash = false;
            for (int ax = -1; ax <= 1; ++ax) {
                for (int ay = -1; ay <= 1; ++ay) {
                    const int wx = Clamp(vx + ax), wy = Clamp(vy + ay);
                    crash = crash || (wx != 0 && wy != 0 && inside(r + wx, c + wy) &&
                                      at(r + wx, c + wy) == WallChar);
                }
            }
            if (!crash || !Accelerates(0, 0, m)) {
                return which + "cannot follow the velocity before it, with or without a crash";
            }
        }
        r += m.vx;
        c += m.vy;
        if (!inside(r, c) || at(r, c) == WallChar) {
            return which + "lands outside the bounds or on a wall";
        }
        vx = m.vx;
        vy = m.vy;
        if (at(r, c) == FinishChar && i + 1 < moves.size()) {
            return which + "lands on a finish before the route ends";
        }
    }
    return at(r, c) == FinishChar ? "" : "the route does not end on a finish";
}

TEST(ShortestRoute, HandWorkedTracks) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::optional<std::string> shortest;  // the moves, or no route at all
    };
    const Case cases[] = {
        // Five rows, the finish two rows up and to the right of the start's diagonal neighbour.
        {"five rows", {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"}, "1,1 1,2"},
        {"seven rows, the start low",
         {"XXXXXXX", "X....CX", "X.....X", "X.....X", "X.S...X", "X.....X", "XXXXXXX"},
         "-1,1 -2,2"},
        // The finish lies beside the start on its row. Every move keeps the sign of each
        // velocity component, so once the car goes down to row 3 it can only come back up
        // after a crash into the walls of row 4 has stopped it.
        {"a turn that needs a crash",
         {"XXXXXXX", "XS.C..X", "X.....X", "XXXXXXX", "XXXXXXX"},
         "1,1 -1,1"},
        // Row 3 is the last row, so moves land on rows 1 and 2 only: every move from the
        // start points at a wall of row 1.
        {"no route at all", {"XXXXX", "XS.CX", "XXXXX"}, std::nullopt},
        {"the finish only on the last column", {"XXXXX", "XS..C", "X...X", "XXXXX"}, std::nullopt},
        // Landing on the first "C" ends the route, even on the way to another.
        {"the first finish ends it",
         {"XXXXXXX", "XS....X", "X.C...X", "X.....X", "X....CX", "XXXXXXX"},
         "1,1"},
    };
    for (const Case& c : cases) {
        auto s = LoadedBytes(DosLines(c.lines));
        std::optional<ExactRoute> route = FindExactRoute(*s);
        ASSERT_EQ(route.has_value(), c.shortest.has_value()) << c.name;
        if (route) {
            EXPECT_EQ(FormatMoves(route->moves), *c.shortest) << c.name;
            EXPECT_EQ(Replay(*s, route->moves), "") << c.name;
        }
    }
}

TEST(ShortestRoute, EqualsTheProgramsRouteOnTheTwoWorkedTracks) {
    const struct {
        std::vector<std::string> lines;
        std::string route;
    } tracks[] = {
        {{"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"}, "1,1 1,2"},
        {{"XXXXXXX", "X....CX", "X.....X", "X.....X", "X.S...X", "X.....X", "XXXXXXX"},
         "-1,1 -2,2"},
    };
    for (const auto& t : tracks) {
        test::TempDir dir;
        test::WriteFile(dir / "t.txt", DosLines(t.lines));
        CheckResult r = CheckTrack(dir / "t.txt");
        ASSERT_EQ(r.end, ProgramEnd::RouteWritten) << t.route;
        ASSERT_TRUE(r.shortest.has_value()) << t.route;
        EXPECT_EQ(FormatMoves(r.route), t.route);
        EXPECT_EQ(FormatMoves(*r.shortest), t.route);
    }
}

TEST(ShortestRoute, ThroughACrashTheProgramTakesToo) {
    // The search reaches (3, 3), crashes into row 4 and only then admits the finish; the trace
    // puts the velocity the cell arrived with back from the crash log.
    test::TempDir dir;
    test::WriteFile(dir / "t.txt",
                    DosLines({"XXXXXXX", "XS.C..X", "X.....X", "XXXXXXX", "XXXXXXX"}));
    CheckResult r = CheckTrack(dir / "t.txt");
    ASSERT_EQ(r.end, ProgramEnd::RouteWritten);
    EXPECT_EQ(FormatMoves(r.route), "1,1 -1,1");
    EXPECT_EQ(FormatCheck("t.txt", r),
              "t.txt: route of 2 moves, found by the search; shortest possible 2\n"
              "t.txt: route: 1,1 -1,1\nt.txt: shortest: 1,1 -1,1\n");
}

// The program's route and the shortest one on a real track: both legal, the shortest never
// longer.
void CompareOnTrack(const std::string& path) {
    SCOPED_TRACE(path);
    CheckResult r = CheckTrack(path);
    auto s = Loaded(path);
    if (r.shortest) {
        EXPECT_EQ(Replay(*s, *r.shortest), "") << "shortest";
    }
    if (r.end == ProgramEnd::RouteWritten) {
        ASSERT_TRUE(r.shortest.has_value());
        EXPECT_LE(r.shortest->size(), r.route.size());
        EXPECT_EQ(Replay(*s, r.route), "") << "program";
    }
}

TEST(ShortestRoute, NeverLongerThanTheProgramsRouteOnRealTracks) {
    const std::string dir = test::SourceDir() + "/tests/data/tracks/";
    struct Case {
        const char* file;
        SearchEnd searchEnd;
        std::size_t route, shortest;
    };
    const Case cases[] = {
        {"barto_big.txt", SearchEnd::FinishExpanded, 24, 18},
        {"maze.txt", SearchEnd::FinishExpanded, 13, 8},
        // The program traces the exact route.
        {"ring5.txt", SearchEnd::Stagnant, 21, 21},
    };
    for (const Case& c : cases) {
        CompareOnTrack(dir + c.file);
        CheckResult r = CheckTrack(dir + c.file);
        EXPECT_EQ(r.end, ProgramEnd::RouteWritten) << c.file;
        EXPECT_EQ(r.searchEnd, c.searchEnd) << c.file;
        EXPECT_EQ(r.route.size(), c.route) << c.file;
        ASSERT_TRUE(r.shortest.has_value()) << c.file;
        EXPECT_EQ(r.shortest->size(), c.shortest) << c.file;
    }
}

TEST(ShortestRoute, NeverLongerThanTheProgramsRouteOnTheRealTracks) {
    const std::string shared = test::RealTracksDir();
    int tracks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shared)) {
        if (entry.path().extension() == ".txt") {
            CompareOnTrack(entry.path().string());
            ++tracks;
        }
    }
    EXPECT_GT(tracks, 0) << shared;
}

}  // namespace
}  // namespace gridrace
