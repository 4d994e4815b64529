// The race: up to four cars on one track, people at the same controls and computer drivers, one
// step each in turn, under the exact route's move rules with the other cars' cells as walls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/panel.hpp"
#include "drive/drive.hpp"
#include "driver/race_state.hpp"
#include "platform/platform.hpp"
#include "search/exact_route.hpp"

namespace gridrace {

// Who drives a car: a person at the mouse and the keys, or the computer, taking the exact
// route's first step always (exact), or now and then another option (good, novice).
enum class RaceDriver { You, Exact, Good, Novice };

inline constexpr std::size_t MostRaceCars = 4;
// Turns after which a computer that has not finished leaves the track.
inline constexpr long ComputerTurnLimit = 10'000;

// "you", "exact", "good", "novice".
const char* DriverName(RaceDriver driver);

// The drivers of "you,exact,good": 1 to MostRaceCars names, comma-separated, in turn order.
// False with `error` set for an empty list, an unknown name or too many.
bool ParseRaceDrivers(std::string_view list, std::vector<RaceDriver>& drivers, std::string& error);

// The computers' numbers: the state starts at the seed, and each draw adds a constant and mixes.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();

private:
    std::uint64_t state_;
};

// One option of a turn: a move onto a cell (the first acceleration in trial order that lands
// there) or the crash (the first acceleration that crashes).
struct RaceOption {
    int trial;
    MoveOutcome outcome;
};

// The race from the start: every car on the start standing still, car 1 to move. Reads the
// loaded map of `s` and its start.
class RaceModel {
public:
    enum class Standing { Racing, Finished, Out };

    struct Car {
        RaceDriver driver;
        CarState state;
        Standing standing = Standing::Racing;
        long turns = 0;
        long crashes = 0;
        std::vector<Move> moves;     // the route so far, one per move
        std::vector<GridPos> trail;  // the start, then the cell of each move
    };

    RaceModel(const RaceState& s, std::vector<RaceDriver> drivers, std::uint64_t seed);

    const std::vector<Car>& Cars() const { return cars_; }
    // The car whose turn it is; meaningless once the race is over.
    std::size_t Current() const { return current_; }
    bool Over() const { return over_; }
    // The current car's options, in their order: the moves, then the crash.
    const std::vector<RaceOption>& Options() const { return options_; }
    // The place in Options() of the crash, or -1 when there is none.
    int CrashOption() const;
    // The cells that count as walls for the current car: those of the other cars still racing.
    const std::vector<GridPos>& Blocked() const { return blocked_; }

    // The option that a person's command picks: an acceleration with an outcome (a move, or a
    // crash where it crashes), or the crash. -1 for any other command and for one with no
    // outcome.
    int OptionOf(const DriveCommand& command) const;
    // The option that the current computer driver takes (drawing its numbers), or -1 when it has
    // none and passes.
    int ComputerChoice();

    // The current car takes option `option` of Options(), or passes with -1 (only when it has
    // none); then the turn goes to the next car still racing, or the race is over.
    void Take(int option);
    // Ends the race where it stands, as the right button does.
    void Stop() { over_ = true; }

    // The place of each car (1 up; 0 for one that has not finished): by the turns taken to
    // finish, cars with as many sharing a place and the next place skipping as many.
    std::vector<int> Places() const;
    // The cars in the order of the standings: the finished by place, then the others, each group
    // in car order.
    std::vector<std::size_t> StandingsOrder() const;
    // One line per car (without "gridrace: " and the line end): the finished in place order (a
    // place's cars in car order), then those that did not finish, in car order.
    std::vector<std::string> Standings() const;
    // "car 2 (exact)".
    std::string Name(std::size_t car) const;

private:
    void Consider();
    void Advance();

    const RaceState& s_;
    std::vector<Car> cars_;
    SplitMix64 numbers_;
    std::size_t current_ = 0;
    bool over_ = false;
    bool roundChanged_ = false;  // a car has moved or crashed in the round so far
    std::vector<RaceOption> options_;
    std::vector<GridPos> blocked_;
};

// Where the race tells what is going on.
struct RaceReports {
    // A line of the race's state each time it changes: whose turn it is, at the end the winner.
    std::function<void(const std::string&)> status;
    // The standings when the race is over, one line each.
    std::function<void(const std::string&)> standing;
};

// The line of whose turn it is ("car 2 (you) to move"), and at the end who won.
std::string RaceStatus(const RaceModel& race);

// The colour of car `car` (from 0): its cell, its trail and its line in the panel's legend.
Word RaceCarColour(std::size_t car);

// What the race's panel tells: each car's figures in its colour, whose turn it is, and the keys
// when a person races; at the end the standings.
std::vector<PanelLine> RacePanel(const RaceModel& race);

// The first line of `steps` (the people's steps in turn order) that the race of `drivers` on `s`
// cannot take: an undo, an acceleration with no outcome or a crash with none. -1 when every line
// can be taken; lines left when every person has finished are not looked at.
long FirstRefusedRaceStep(const RaceState& s, const std::vector<RaceDriver>& drivers,
                          std::uint64_t seed, const std::vector<DriveCommand>& steps);

// The race, with the map drawn, the mouse reset and the route file open and empty. A person's
// turn reads the mouse and the keys as the drive does (a click on a candidate, on the car or on
// a crash mark, the keypad's keys; undo and the ghost do nothing); a computer's step is shown
// through `platform.steps` when there is one. The screen marks each car and its trail in its
// colour and the current car's candidates. When the first person's car finishes, its route goes
// to the route file, which is closed. When the race is over the standings are told; the loop
// returns when a read of the mouse reports the right button alone, which also ends the race.
void RaceLoop(RaceState& s, Platform& platform, const std::vector<RaceDriver>& drivers,
              std::uint64_t seed, const RaceReports& reports);

}  // namespace gridrace
