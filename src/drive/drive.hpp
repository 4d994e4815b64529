// Driving the car yourself: the outcomes of the next move on the screen, and a click or a key
// that makes one, until the car lands on a finish cell.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/panel.hpp"
#include "driver/race_state.hpp"
#include "platform/platform.hpp"
#include "search/exact_route.hpp"
#include "search/search.hpp"

namespace gridrace {

// What a key or a line of a moves script asks of the drive.
enum class DriveAction { Nothing, Accelerate, Crash, Undo, Ghost, Restart };

struct DriveCommand {
    DriveAction action = DriveAction::Nothing;
    int trial = 0;  // for Accelerate: the acceleration's place in TrialOrder
};

// The keys. The keypad's digits round 5 accelerate the way they lie from it, rows growing
// downwards as vx does: 7 (-1,-1), 8 (-1,0), 9 (-1,1), 4 (0,-1), 6 (0,1), 1 (1,-1), 2 (1,0),
// 3 (1,1). 5, the middle, takes the first crash in trial order, as a click on the car's own
// cell does. Backspace and u undo the last move or crash; g shows or hides the exact route; r
// drives again from the start. Every other key is Nothing.
DriveCommand CommandOfKey(Word key);
// The key of a command.
Word KeyOf(const DriveCommand& command);

// A line of a moves script: "dvx,dvy" (each -1, 0 or 1, not both 0), "crash" or "undo". False
// for anything else. A blank line is for the reader to skip.
bool ParseDriveStep(std::string_view line, DriveCommand& command);

// The car, the moves and crashes made so far, and what each acceleration would do next, under
// the exact route's move rules (OutcomeOf). Reads the loaded map of `s` and its start.
class DriveModel {
public:
    explicit DriveModel(const RaceState& s);

    struct Step {
        CarState before;      // the car before the step
        MoveOutcome outcome;  // a Move or a Crash
    };

    const CarState& Car() const { return car_; }
    // The outcome of every acceleration of the trial order from the car.
    const std::array<MoveOutcome, TrialCount>& Candidates() const { return candidates_; }
    // The place in the trial order of the first crash candidate, or -1 when there is none.
    int FirstCrash() const;
    const std::vector<Step>& Steps() const { return steps_; }
    std::size_t Moves() const { return moves_; }
    std::size_t Crashes() const { return steps_.size() - moves_; }
    // The last move landed on a "C": the drive is over, until that move is undone.
    bool Finished() const { return finished_; }

    // Takes an Accelerate, Crash, Undo or Restart command. False when it changes nothing: an
    // acceleration with no outcome, no crash candidate, nothing to undo or restart, an
    // acceleration or a crash once finished. An undo after the finish takes the finishing move
    // back.
    bool Apply(const DriveCommand& command);

private:
    void Consider();

    const RaceState& s_;
    CarState car_;
    std::array<MoveOutcome, TrialCount> candidates_{};
    std::vector<Step> steps_;
    std::size_t moves_ = 0;
    bool finished_ = false;
};

// The first command of `commands` that the drive, started afresh on `s`, cannot take: an
// acceleration or a crash with no outcome. An undo with nothing to undo does nothing, and so do
// accelerations and crashes while the car stands on the finish (an undo there takes the
// finishing move back). -1 when every command can be taken.
long FirstRefusedCommand(const RaceState& s, const std::vector<DriveCommand>& commands);

// Where the drive tells what is going on.
struct DriveReports {
    // A line of the state of the drive (moves and crashes so far, at the end the result), each
    // time it changes.
    std::function<void(const std::string&)> status;
    // A line of explanation: why the ghost cannot be shown.
    std::function<void(const std::string&)> notice;
};

// The line of the state of a drive: "driving: 2 moves, 1 crash", and at the finish "finished in
// 5 moves (1 crash); the exact route takes 4".
std::string DriveStatus(const DriveModel& drive, const ExactRoute* exact);

// Colours of the drive's marks.
inline constexpr Word DriveCarColour = 13;   // light magenta: the car and its velocity
inline constexpr Word DriveMoveColour = 11;  // light cyan: a cell the next move can reach
inline constexpr Word DriveCrashColour = 0;  // black: a wall the next move can hit
inline constexpr Word DriveRouteColour = 4;  // red: the route so far, as the route is painted
inline constexpr Word DriveGhostColour = 7;  // light grey: the exact route

// What the drive's panel tells.
struct DrivePanelFacts {
    const DriveModel& drive;
    const ExactRoute* exact;  // null: there is none
    std::string notice;       // a line of explanation, or empty
};
std::vector<PanelLine> DrivePanel(const DrivePanelFacts& facts);

// The drive, with the map drawn, the mouse reset and the route file open and empty. The car
// stands on the start with velocity (0, 0). Each read of the mouse that finds the left button
// alone newly pressed is a click on the cell under the pointer: a move candidate's cell makes
// that move, the car's own cell the first crash (when there is one); keys are taken as
// CommandOfKey says. The screen marks the car, the candidates and the cells landed on so far
// inside their squares, and `exact` (may be null: there is no route) on top of them while the
// ghost is shown. A move onto a "C" ends the drive: the route goes to the route file, which is
// closed, and the screen shows the route painted red as a trace leaves it; an undo then takes
// the finishing move back and empties the route file again, r starts again from the start.
// Returns when a read of the mouse reports the right button alone, newly pressed, or when the
// platform tells that the user asked to end (Platform::EndAsked, looked at before each read of
// the mouse and each key).
void DriveLoop(RaceState& s, Platform& platform, const ExactRoute* exact,
               const DriveReports& reports);

}  // namespace gridrace
