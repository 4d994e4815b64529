// The search rounds, on whole tracks, and the ends of a search.
#include <gtest/gtest.h>

#include "search/search.hpp"
#include "search_support.hpp"

namespace gridrace {
namespace {

using test::CellAt;
using test::CellMismatches;
using test::TrackState;

struct Searched {
    test::Outcome outcome;
    SearchRounds rounds{};
    std::unique_ptr<RaceState> state;
};

Searched Search(const std::vector<std::string>& lines) {
    Searched r;
    r.state = TrackState(lines);
    r.outcome = test::Capture([&] { r.rounds = RunSearchRounds(*r.state); });
    return r;
}

// Five rows by six: one round. The start crashes into (1, 1), (1, 3) and (3, 1), logged once;
// (3, 3) and then the finish are admitted and expanded in the same round.
TEST(SearchRoute, ASmallTrackEndsInTheFirstRound) {
    Searched r = Search({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    const RaceState& s = *r.state;
    EXPECT_EQ(r.rounds.end, SearchEnd::FinishExpanded);
    EXPECT_EQ(r.rounds.rounds, 1);
    EXPECT_EQ(s.finish.row, 4);
    EXPECT_EQ(s.finish.col, 5);
    EXPECT_EQ(CellMismatches(s.cells, CellAt{{{2, 2}, {0, 0, 1, true}},
                                             {{3, 3}, {1, 1, 2, false}},
                                             {{4, 5}, {1, 2, 3, false}}}),
              "");
    EXPECT_EQ(test::LogEntries(s), std::vector<std::string>{"0,0,2,2"});
    EXPECT_EQ(s.crashNext, 2);
}

// Seven by seven, start (5, 3), finish (2, 6): three rounds; (4, 2) crashes in rounds 2 and 3 and
// is logged once, and in round 3 the cells after the finish are still expanded, (3, 3) crashing.
TEST(SearchRoute, AFinishExpandedInTheThirdRound) {
    Searched r =
        Search({"XXXXXXX", "X....CX", "X.....X", "X.....X", "X.S...X", "X.....X", "XXXXXXX"});
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    const RaceState& s = *r.state;
    EXPECT_EQ(r.rounds.end, SearchEnd::FinishExpanded);
    EXPECT_EQ(r.rounds.rounds, 3);
    EXPECT_EQ(s.finish.row, 2);
    EXPECT_EQ(s.finish.col, 6);
    EXPECT_EQ(CellMismatches(s.cells, CellAt{{{2, 4}, {-1, 1, 4, false}},
                                             {{2, 5}, {0, 0, 3, true}},
                                             {{2, 6}, {-2, 2, 3, false}},
                                             {{3, 3}, {0, 0, 3, true}},
                                             {{3, 6}, {-1, 2, 3, false}},
                                             {{4, 2}, {0, 0, 2, true}},
                                             {{4, 4}, {-1, 1, 2, false}},
                                             {{5, 3}, {0, 0, 1, false}},
                                             {{6, 2}, {1, -1, 2, false}},
                                             {{6, 4}, {1, 1, 2, false}}}),
              "");
    EXPECT_EQ(test::LogEntries(s), (std::vector<std::string>{"-1,-1,4,2", "-2,1,2,5", "-1,1,3,3"}));
    EXPECT_EQ(s.crashNext, 4);
}

TEST(SearchRoute, TwoFinishesExpandedInOneRoundEndOnTheLater) {
    // (3, 3) is expanded first and becomes finish; it admits (4, 5), expanded later in the round.
    Searched r = Search({"XXXXXX", "XS...X", "X.C..X", "X...CX", "XXXXXX"});
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    EXPECT_EQ(r.rounds.rounds, 1);
    EXPECT_EQ(r.state->finish.row, 4);
    EXPECT_EQ(r.state->finish.col, 5);
}

// The track of AFinishExpandedInTheThirdRound with walls at (3, 3), (5, 6) and (6, 2) and the
// finish at (4, 3). Round 3 admits nothing: its one change is that (2, 5), moving with (-2, 1),
// crashes on its seventh trial. Only in round 4 does (2, 5), from rest, admit (3, 4), the way to
// the finish. A search that took a round without admissions for a dead end would stop after
// round 3.
TEST(SearchRoute, ARoundWhoseOnlyChangeIsAMovingCellStoppedGoesOn) {
    Searched r =
        Search({"XXXXXXX", "X.....X", "X.X...X", "X.C...X", "X.S..XX", "XX....X", "XXXXXXX"});
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    const RaceState& s = *r.state;
    EXPECT_EQ(r.rounds.end, SearchEnd::FinishExpanded);
    EXPECT_EQ(r.rounds.rounds, 6);
    EXPECT_EQ(s.finish.row, 4);
    EXPECT_EQ(s.finish.col, 3);
    EXPECT_EQ(CellMismatches(s.cells, CellAt{{{2, 4}, {-2, 1, 7, false}},
                                             {{2, 5}, {0, 0, 3, true}},
                                             {{2, 6}, {-2, 2, 3, false}},
                                             {{3, 4}, {1, -1, 4, false}},
                                             {{3, 5}, {-1, 2, 7, false}},
                                             {{3, 6}, {-1, 2, 3, false}},
                                             {{4, 2}, {0, 0, 2, true}},
                                             {{4, 3}, {-1, 1, 6, false}},
                                             {{4, 4}, {-1, 1, 2, false}},
                                             {{5, 2}, {0, 0, 5, true}},
                                             {{5, 3}, {0, 0, 1, true}},
                                             {{6, 3}, {1, 1, 6, false}},
                                             {{6, 4}, {1, 1, 2, false}}}),
              "");
    EXPECT_EQ(test::LogEntries(s),
              (std::vector<std::string>{"0,0,5,3", "-1,-1,4,2", "-2,1,2,5", "2,-2,5,2"}));
}

// The steps of the reached cells as a picture of the track: "X" a wall, " " unreached, else the
// step in base 36.
std::vector<std::string> StepPicture(const RaceState& s) {
    std::vector<std::string> picture;
    for (Int16 r = 1; r <= s.rows; ++r) {
        std::string line;
        for (Int16 c = 1; c <= s.cols; ++c) {
            const int step = s.cells.At(r, c, "test").step;
            const char here = s.map.At(r, c, "test");
            line += step != 0 ? "0123456789abcdefghijklmnopqrstuvwxyz"[step % 36]
                              : (here == WallChar ? WallChar : ' ');
        }
        picture.push_back(line);
    }
    return picture;
}

// A track on which exchanging any two neighbouring accelerations of the order changes what the
// search reaches or logs.
TEST(SearchRoute, TheOrderOfTheAccelerations) {
    Searched r = Search({"XXXXXXXXXX", "X.X......X", "X..X.....X", "XX.....X.X", "XX...X...X",
                         "X..X...XXX", "X......XXX", "XC.X...X.X", "X...S....X", "XXXXXXXXXX"});
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    EXPECT_EQ(r.rounds.rounds, 5);
    EXPECT_EQ(r.state->finish.row, 8);
    EXPECT_EQ(r.state->finish.col, 2);
    EXPECT_EQ(StepPicture(*r.state),
              (std::vector<std::string>{"XXXXXXXXXX", "X5X   5 5X", "X  X   44X", "XX 55 5X4X",
                                        "XX446X 44X", "X54X663XXX", "X565373XXX", "X76X828X X",
                                        "X 9 163 9X", "XXXXXXXXXX"}));
    EXPECT_EQ(test::LogEntries(*r.state),
              (std::vector<std::string>{"0,0,9,5", "-1,1,8,6", "-3,1,3,8", "-1,1,7,7", "-2,-2,5,3",
                                        "-2,-1,5,4", "1,-2,5,5", "1,-1,6,2", "-1,-2,6,3",
                                        "2,-2,6,5", "2,-1,6,6", "1,-1,7,2", "1,1,7,6"}));
}

// Seven by seven, open inside, the start at (2, 2) and the finish at (6, 6). Round 1 reaches every
// cell that will ever be reached, the finish among them ((4, 5) admits it with (2, 1)); when the
// scan comes to the finish, its neighbours are walls or reached, so it is never expanded. Round 2
// admits nothing, and its only crashes are the start's, which stands still already: the search
// ends there instead of crashing the start three times a round until the log is full.
TEST(SearchRoute, AFinishReachedWithoutOpenNeighboursGivesUp) {
    const std::vector<std::string> track = {"XXXXXXX", "XS....X", "X.....X", "X.....X",
                                            "X.....X", "X....CX", "XXXXXXX"};
    Searched r = Search(track);
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    EXPECT_EQ(r.rounds.end, SearchEnd::Stagnant);
    EXPECT_EQ(r.rounds.rounds, 2);
    EXPECT_EQ(CellMismatches(r.state->cells, CellAt{{{2, 2}, {0, 0, 1, true}},
                                                    {{3, 3}, {1, 1, 2, false}},
                                                    {{4, 5}, {1, 2, 3, false}},
                                                    {{5, 4}, {2, 1, 3, false}},
                                                    {{5, 5}, {2, 2, 3, false}},
                                                    {{5, 6}, {1, 1, 4, false}},
                                                    {{6, 5}, {1, 1, 4, false}},
                                                    {{6, 6}, {2, 1, 4, false}}}),
              "");
    EXPECT_EQ(test::LogEntries(*r.state), std::vector<std::string>{"0,0,2,2"});

    auto s = TrackState(track);
    EXPECT_EQ(SearchRoute(*s), SearchEnd::Stagnant);
}

// No wall is ever hit here: the start, on the last row and column, admits (2, 2) with (-1, -1),
// and every trial out of (2, 2) leaves the bounds or has a zero component. "C" at (1, 1) is out
// of reach, and without the no-route end the rounds would repeat for ever.
TEST(SearchRoute, AnUnreachableFinishWithoutCrashesGivesUp) {
    Searched r = Search({"C..", "...", "..S"});
    ASSERT_FALSE(r.outcome.halted) << r.outcome.output;
    EXPECT_EQ(r.rounds.end, SearchEnd::Stagnant);
    EXPECT_EQ(r.rounds.rounds, 2);
    EXPECT_EQ(r.state->crashNext, 1);
    EXPECT_EQ(CellMismatches(r.state->cells,
                             CellAt{{{2, 2}, {-1, -1, 2, false}}, {{3, 3}, {0, 0, 1, false}}}),
              "");

    auto s = TrackState({"C..", "...", "..S"});
    EXPECT_EQ(SearchRoute(*s), SearchEnd::Stagnant);
}

TEST(SearchRoute, ACellOnTheFirstRowOrColumnStopsAtItsFirstScan) {
    struct Case {
        const char* name;
        std::vector<std::string> track;
        GridPos stopsAt;
    };
    const Case cases[] = {
        {"start on row 1", {"X.S.X", "X...X", "X...X", "XXXXX"}, {1, 3}},
        {"start on column 1", {"XXXXX", "S...X", "X...X", "XXXXX"}, {2, 1}},
        // The start admits (1, 2) in round 1, after row 1 has been scanned; round 2 stops there.
        {"a cell on row 1 reached by a move", {"X.XXX", "X.S.X", "X...X", "XXXXX"}, {1, 2}},
    };
    for (const Case& c : cases) {
        auto s = TrackState(c.track);
        test::Outcome o = test::Capture([&] { SearchRoute(*s); });
        EXPECT_EQ(o.output, "Runtime error 201 at HasOpenNeighbour (neighbour cell index).\r\n")
            << c.name;
        EXPECT_EQ(s->curRow, c.stopsAt.row) << c.name;
        EXPECT_EQ(s->curCol, c.stopsAt.col) << c.name;
    }
}

}  // namespace
}  // namespace gridrace
