// The route search: one move trial, the open-neighbour test and the search rounds.
#pragma once

#include "driver/race_state.hpp"

namespace gridrace {

class SearchObserver;

// An acceleration (dvx, dvy) of the trial order.
struct Acceleration {
    Int16 dvx;
    Int16 dvy;
};

// The accelerations tried for every expanded cell, in this order. (0, 0) is not among them.
inline constexpr Acceleration TrialOrder[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                              {0, 1},   {1, -1}, {1, 0},  {1, 1}};
inline constexpr int TrialCount = sizeof TrialOrder / sizeof TrialOrder[0];

// One trial of the acceleration (dvx, dvy) from the current cell (curRow, curCol).
void TryMove(RaceState& s);

// True when one of the eight neighbours of the current cell is unreached and not a wall.
bool HasOpenNeighbour(RaceState& s);

// How the search ended: with a finish cell expanded, or given up for one of three reasons.
enum class SearchEnd {
    FinishExpanded,  // finish is set to the last finish cell expanded in the last round
    Stagnant,        // a whole round changed nothing, so every later round would repeat it
    CrashLogFull,    // one more cell crashed than the crash log holds
    StepLimit,       // a cell would have been reached after more than 254 moves
};

// Why the search gave up, in a few words ("the crash log is full"); empty for FinishExpanded.
const char* GiveUpReason(SearchEnd end);

// Search rounds from the seeded start until a finish cell has been expanded, which sets finish,
// or until the search gives up. The range stops of the crash log and of the step count in
// TryMove end the search as given up; every other stop goes on out of it. `observer`, when
// given, is told the end of every round and what it admitted.
SearchEnd SearchRoute(RaceState& s);
SearchEnd SearchRoute(RaceState& s, SearchObserver* observer);

// How the rounds of a search ended, and how much work they did.
struct SearchRounds {
    SearchEnd end;
    long rounds;      // complete rounds, the last one included
    long expansions;  // expanded cells, each one eight trials
};

// The rounds of SearchRoute.
SearchRounds RunSearchRounds(RaceState& s);
SearchRounds RunSearchRounds(RaceState& s, SearchObserver* observer);

}  // namespace gridrace
