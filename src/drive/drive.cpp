#include "drive/drive.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "display/cell_marks.hpp"
#include "display/display.hpp"
#include "trace/trace.hpp"

namespace gridrace {

namespace {

// The keypad's digits 1..9, each with its acceleration's place in TrialOrder; 5 has none.
constexpr int NoTrial = -1;
constexpr int TrialOfDigit[9] = {5, 6, 7, 3, NoTrial, 4, 0, 1, 2};

// Marker colours of the default palette: none of them a colour of the map, but for the cells
// landed on, red as the route will be painted.
constexpr Word CarColour = 13;      // light magenta
constexpr Word MoveColour = 11;     // light cyan
constexpr Word CrashColour = 12;    // light red
constexpr Word LandedColour = Red;  // as the route will be painted
constexpr Word GhostColour = 7;     // light grey

// What the drive shows inside one cell's square: the marker's colour + 1 (0: none), and
// whether the ghost is shown there.
using Look = std::uint8_t;
constexpr Look GhostDot = 0x80;

Look Marker(Word colour) {
    return static_cast<Look>(colour + 1);
}

// "1 move", "2 moves".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The screen as the drive shows it: the picture it began with and a look on every cell that
// has one, each as a mark (CellMarks): a marker is a box, the ghost a box of its own on a cell
// without a marker and a dot on a cell with one.
class DriveScreen {
public:
    DriveScreen(RaceState& s, GraphicsKernel& graphics) : s_(s), marks_(s, graphics) {}

    // Shows `wanted` (a look per cell), changing only the cells whose look changes.
    void Show(const RangeGrid<Look, 1, GridLimit>& wanted) {
        for (int row = 1; row <= s_.rows; ++row) {
            for (int col = 1; col <= s_.cols; ++col) {
                marks_.Set(row, col, MarkOf(wanted.At(row, col, "Drive (look index)")));
            }
        }
    }

    // Takes the screen as it is now as the base; no marker may be shown.
    void Rebase() { marks_.Rebase(); }

private:
    static CellMark MarkOf(Look look) {
        const Look marker = look & static_cast<Look>(~GhostDot);
        const bool ghost = (look & GhostDot) != 0;
        if (marker == 0) {
            return ghost ? CellMark::Box(GhostColour) : CellMark{};
        }
        return CellMark{marker, ghost ? static_cast<std::uint8_t>(GhostColour + 1) : std::uint8_t{0}};
    }

    RaceState& s_;
    CellMarks marks_;
};

// The drive's loop: the model, the screen, and what comes in from the mouse and the keys.
class Driving {
public:
    Driving(RaceState& s, Platform& platform, const ExactRoute* exact, const DriveReports& reports)
        : s_(s),
          platform_(platform),
          exact_(exact),
          reports_(reports),
          model_(s),
          screen_(s, platform.graphics),
          wanted_(std::make_unique<RangeGrid<Look, 1, GridLimit>>()) {}

    void Run() {
        Changed();
        Word last = 0;
        for (;;) {
            s_.mouseRegs.ax = MouseReadButtons;
            RaiseInterrupt(platform_.mouse, MouseInterrupt, s_.mouseRegs);
            const Word buttons = s_.mouseRegs.bx;
            if (buttons == RightButton) {
                return;
            }
            // A click is the left button alone, newly pressed: holding it makes no more.
            if (buttons == LeftButton && last != LeftButton) {
                Click(s_.mouseRegs.cx, s_.mouseRegs.dx);
            }
            last = buttons;
            while (platform_.keyboard.KeyWaiting()) {
                Take(CommandOfKey(platform_.keyboard.ReadKey()));
            }
        }
    }

private:
    void Click(Word x, Word y) {
        GridPos cell{};
        if (model_.Finished() || !CellAtPixel(s_, x, y, cell)) {
            return;
        }
        const CarState& car = model_.Car();
        if (cell.row == car.pos.row && cell.col == car.pos.col) {
            Take(DriveCommand{DriveAction::Crash, 0});
            return;
        }
        const auto& candidates = model_.Candidates();
        for (int trial = 0; trial < TrialCount; ++trial) {
            const MoveOutcome& o = candidates[static_cast<std::size_t>(trial)];
            if (o.kind == OutcomeKind::Move && o.to.pos.row == cell.row &&
                o.to.pos.col == cell.col) {
                Take(DriveCommand{DriveAction::Accelerate, trial});
                return;
            }
        }
    }

    void Take(const DriveCommand& command) {
        if (command.action == DriveAction::Ghost) {
            if (exact_ == nullptr) {
                reports_.notice("no exact route to show: the finish cannot be reached");
                return;
            }
            ghost_ = !ghost_;
            ShowMarkers();
            return;
        }
        if (command.action != DriveAction::Nothing && model_.Apply(command)) {
            Changed();
        }
    }

    // After a move, a crash or an undo, and at the start.
    void Changed() {
        s_.curRow = model_.Car().pos.row;
        s_.curCol = model_.Car().pos.col;
        if (model_.Finished()) {
            Finish();
        } else {
            ShowMarkers();
        }
        reports_.status(DriveStatus(model_, exact_));
    }

    // The route file gets the moves, one line each, and is closed; the markers go and the cells
    // the moves reached are painted red, as a trace paints a route, which becomes the picture
    // the ghost is shown over.
    void Finish() {
        Clear();
        screen_.Show(*wanted_);
        for (const DriveModel::Step& step : model_.Steps()) {
            if (step.outcome.kind != OutcomeKind::Move) {
                continue;
            }
            WriteMove(s_.textFile, step.outcome.to.vx, step.outcome.to.vy,
                      "Drive (write route file)");
            s_.curRow = step.outcome.to.pos.row;
            s_.curCol = step.outcome.to.pos.col;
            DrawCell(s_, platform_.graphics, s_.curCol, s_.curRow, Red);
        }
        Close(s_.textFile, "Drive (close route file)");
        screen_.Rebase();
        ShowMarkers();
    }

    void Clear() {
        for (int row = 1; row <= s_.rows; ++row) {
            for (int col = 1; col <= s_.cols; ++col) {
                wanted_->At(row, col, "Drive (look index)") = 0;
            }
        }
    }

    void Mark(const GridPos& cell, Look look) {
        wanted_->At(cell.row, cell.col, "Drive (look index)") = look;
    }

    // The cells landed on, under the candidates, under the car; the ghost on top.
    void ShowMarkers() {
        Clear();
        if (!model_.Finished()) {
            for (const DriveModel::Step& step : model_.Steps()) {
                if (step.outcome.kind == OutcomeKind::Move) {
                    Mark(step.outcome.to.pos, Marker(LandedColour));
                }
            }
            for (const MoveOutcome& o : model_.Candidates()) {
                if (o.kind == OutcomeKind::Move) {
                    Mark(o.to.pos, Marker(MoveColour));
                } else if (o.kind == OutcomeKind::Crash) {
                    Mark(o.aim, Marker(CrashColour));
                }
            }
            Mark(model_.Car().pos, Marker(CarColour));
        }
        if (ghost_) {
            for (std::size_t i = 1; i < exact_->cells.size(); ++i) {
                Look& look =
                    wanted_->At(exact_->cells[i].row, exact_->cells[i].col, "Drive (look index)");
                look = static_cast<Look>(look | GhostDot);
            }
        }
        screen_.Show(*wanted_);
    }

    RaceState& s_;
    Platform& platform_;
    const ExactRoute* exact_;
    const DriveReports& reports_;
    DriveModel model_;
    DriveScreen screen_;
    std::unique_ptr<RangeGrid<Look, 1, GridLimit>> wanted_;
    bool ghost_ = false;
};

}  // namespace

DriveCommand CommandOfKey(Word key) {
    if (key >= '1' && key <= '9') {
        const int trial = TrialOfDigit[key - '1'];
        return trial == NoTrial ? DriveCommand{DriveAction::Crash, 0}
                                : DriveCommand{DriveAction::Accelerate, trial};
    }
    switch (key) {
        case KeyBackspace:
        case 'u':
        case 'U':
            return DriveCommand{DriveAction::Undo, 0};
        case 'g':
        case 'G':
            return DriveCommand{DriveAction::Ghost, 0};
        default:
            return DriveCommand{};
    }
}

Word KeyOf(const DriveCommand& command) {
    switch (command.action) {
        case DriveAction::Accelerate:
            for (int digit = 0; digit < 9; ++digit) {
                if (TrialOfDigit[digit] == command.trial) {
                    return static_cast<Word>('1' + digit);
                }
            }
            return 0;
        case DriveAction::Crash:
            return '5';
        case DriveAction::Undo:
            return KeyBackspace;
        case DriveAction::Ghost:
            return 'g';
        case DriveAction::Nothing:
            break;
    }
    return 0;
}

bool ParseDriveStep(std::string_view line, DriveCommand& command) {
    if (line == "crash") {
        command = DriveCommand{DriveAction::Crash, 0};
        return true;
    }
    if (line == "undo") {
        command = DriveCommand{DriveAction::Undo, 0};
        return true;
    }
    // -1, 0 or 1, a comma, -1, 0 or 1.
    auto component = [&line](int& value) {
        const bool minus = line.starts_with("-");
        const std::size_t digit = minus ? 1 : 0;
        if (line.size() <= digit || (line[digit] != '0' && line[digit] != '1') ||
            (minus && line[digit] == '0')) {
            return false;
        }
        value = (line[digit] - '0') * (minus ? -1 : 1);
        line.remove_prefix(digit + 1);
        return true;
    };
    int dvx = 0, dvy = 0;
    if (!component(dvx) || !line.starts_with(",")) {
        return false;
    }
    line.remove_prefix(1);
    if (!component(dvy) || !line.empty()) {
        return false;
    }
    for (int trial = 0; trial < TrialCount; ++trial) {
        if (TrialOrder[trial].dvx == dvx && TrialOrder[trial].dvy == dvy) {
            command = DriveCommand{DriveAction::Accelerate, trial};
            return true;
        }
    }
    return false;  // 0,0 is no acceleration
}

DriveModel::DriveModel(const RaceState& s) : s_(s), car_{s.start, 0, 0} {
    Consider();
}

void DriveModel::Consider() {
    for (int trial = 0; trial < TrialCount; ++trial) {
        candidates_[static_cast<std::size_t>(trial)] = OutcomeOf(s_, car_, trial);
    }
}

int DriveModel::FirstCrash() const {
    for (int trial = 0; trial < TrialCount; ++trial) {
        if (candidates_[static_cast<std::size_t>(trial)].kind == OutcomeKind::Crash) {
            return trial;
        }
    }
    return -1;
}

bool DriveModel::Apply(const DriveCommand& command) {
    if (finished_) {
        return false;
    }
    int trial = command.trial;
    switch (command.action) {
        case DriveAction::Undo:
            if (steps_.empty()) {
                return false;
            }
            car_ = steps_.back().before;
            moves_ -= steps_.back().outcome.kind == OutcomeKind::Move ? 1 : 0;
            steps_.pop_back();
            Consider();
            return true;
        case DriveAction::Crash:
            trial = FirstCrash();
            if (trial < 0) {
                return false;
            }
            break;
        case DriveAction::Accelerate:
            if (trial < 0 || trial >= TrialCount) {
                return false;
            }
            break;
        default:
            return false;
    }
    const MoveOutcome o = candidates_[static_cast<std::size_t>(trial)];
    if (o.kind == OutcomeKind::None) {
        return false;
    }
    steps_.push_back(Step{car_, o});
    car_ = o.to;
    if (o.kind == OutcomeKind::Move) {
        ++moves_;
        finished_ = o.finish;
    }
    Consider();
    return true;
}

long FirstRefusedCommand(const RaceState& s, const std::vector<DriveCommand>& commands) {
    DriveModel drive(s);
    for (std::size_t i = 0; i < commands.size() && !drive.Finished(); ++i) {
        const DriveAction action = commands[i].action;
        if (!drive.Apply(commands[i]) &&
            (action == DriveAction::Accelerate || action == DriveAction::Crash)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string DriveStatus(const DriveModel& drive, const ExactRoute* exact) {
    if (!drive.Finished()) {
        return "driving: " + Count(drive.Moves(), "move", "moves") + ", " +
               Count(drive.Crashes(), "crash", "crashes");
    }
    // A drive can only finish where a route exists, and then the exact route exists too.
    return "finished in " + Count(drive.Moves(), "move", "moves") + " (" +
           Count(drive.Crashes(), "crash", "crashes") + "); the exact route takes " +
           (exact != nullptr ? std::to_string(exact->moves.size()) : std::string("?"));
}

void DriveLoop(RaceState& s, Platform& platform, const ExactRoute* exact,
               const DriveReports& reports) {
    Driving driving(s, platform, exact, reports);
    driving.Run();
}

}  // namespace gridrace
