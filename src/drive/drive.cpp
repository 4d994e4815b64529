#include "drive/drive.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "display/display.hpp"
#include "display/overlay.hpp"
#include "display/panel.hpp"
#include "trace/trace.hpp"

namespace gridrace {

namespace {

// The keypad's digits 1..9, each with its acceleration's place in TrialOrder; 5 has none.
constexpr int NoTrial = -1;
constexpr int TrialOfDigit[9] = {5, 6, 7, 3, NoTrial, 4, 0, 1, 2};


// The overlay's line layers: the route so far under the car's velocity.
constexpr int TrailLayer = 0;
constexpr int VelocityLayer = 1;

// The drive's loop: the model, the screen, and what comes in from the mouse and the keys.
//
// The screen is the map with, over it, the route so far (a line from square centre to square
// centre for every move, and a mark on every cell landed on), the candidates of the next move,
// the car and its velocity; the panel tells the numbers. Each change redraws only what it
// changes, so that a step costs the same however many came before it.
class Driving {
public:
    Driving(RaceState& s, Platform& platform, const ExactRoute* exact, const DriveReports& reports)
        : s_(s),
          platform_(platform),
          exact_(exact),
          reports_(reports),
          model_(s),
          overlay_(s, platform.graphics, DriveGhostColour),
          panel_(s, platform.graphics),
          map_(std::make_unique<Screen>(platform.graphics.GetScreen())),
          landed_(std::make_unique<RangeGrid<std::uint32_t, 1, GridLimit>>()) {
        overlay_.SetLayerColour(TrailLayer, DriveRouteColour);
        overlay_.SetLayerColour(VelocityLayer, DriveCarColour);
    }

    void Run() {
        ShowCar();
        Changed();
        // The right button ends the drive once it has been seen up: held when the drive begins,
        // it does nothing until it is let go.
        bool rightUp = false;
        Word last = 0;
        for (;;) {
            // Asked to end by other means than the buttons: as the right button.
            if (platform_.EndAsked()) {
                return;
            }
            s_.mouseRegs.ax = MouseReadButtons;
            RaiseInterrupt(platform_.mouse, MouseInterrupt, s_.mouseRegs);
            const Word buttons = s_.mouseRegs.bx;
            if (buttons == RightButton && rightUp) {
                return;
            }
            rightUp = rightUp || (buttons & RightButton) == 0;
            // A click is the left button alone, newly pressed: holding it makes no more.
            if (buttons == LeftButton && last != LeftButton) {
                Click(s_.mouseRegs.cx, s_.mouseRegs.dx);
            }
            last = buttons;
            while (!platform_.EndAsked() && platform_.keyboard.KeyWaiting()) {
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
        if (cell == car.pos) {
            Take(DriveCommand{DriveAction::Crash, 0});
            return;
        }
        // A move's cell makes that move; a crash's wall, the first acceleration aimed at it.
        const auto& candidates = model_.Candidates();
        for (const OutcomeKind kind : {OutcomeKind::Move, OutcomeKind::Crash}) {
            for (int trial = 0; trial < TrialCount; ++trial) {
                const MoveOutcome& o = candidates[static_cast<std::size_t>(trial)];
                const GridPos at = kind == OutcomeKind::Move ? o.to.pos : o.aim;
                if (o.kind == kind && at == cell) {
                    Take(DriveCommand{DriveAction::Accelerate, trial});
                    return;
                }
            }
        }
    }

    void Take(const DriveCommand& command) {
        switch (command.action) {
            case DriveAction::Nothing:
                return;
            case DriveAction::Ghost:
                if (exact_ == nullptr) {
                    notice_ = "no exact route to show: the finish cannot be reached";
                    reports_.notice(notice_);
                    ShowPanel();
                    return;
                }
                ghost_ = !ghost_;
                ShowGhost();
                overlay_.Flush();
                return;
            case DriveAction::Undo:
            case DriveAction::Restart: {
                // The last step taken back, or every step.
                if (model_.Steps().empty()) {
                    return;
                }
                Unfinish();
                HideCar();
                const std::size_t keep =
                    command.action == DriveAction::Undo ? model_.Steps().size() - 1 : 0;
                while (model_.Steps().size() > keep) {
                    TakeBack(model_.Steps().back());
                    model_.Apply(DriveCommand{DriveAction::Undo, 0});
                }
                ShowCar();
                Changed();
                return;
            }
            case DriveAction::Accelerate:
            case DriveAction::Crash:
                break;
        }
        if (model_.Finished()) {
            return;
        }
        HideCar();
        if (!model_.Apply(command)) {
            ShowCar();
            overlay_.Flush();
            return;
        }
        PutDown(model_.Steps().back());
        if (model_.Finished()) {
            Finish();
        } else {
            ShowCar();
        }
        Changed();
    }

    // After a move, a crash or an undo, and at the start.
    void Changed() {
        s_.curRow = model_.Car().pos.row;
        s_.curCol = model_.Car().pos.col;
        notice_.clear();
        overlay_.Flush();
        ShowPanel();
        reports_.status(DriveStatus(model_, exact_));
    }

    // The mark a cell shows: the car over the candidates over the cells landed on.
    CellLook LookAt(GridPos cell) const {
        CellLook look;
        if (landed_->At(cell.row, cell.col, "Drive (landed index)") != 0) {
            look = MarkOf(DriveRouteColour);
        }
        look.ghost = ghost_ && OnGhost(cell);
        return look;
    }

    bool OnGhost(GridPos cell) const {
        return ghostCells_ != nullptr && ghostCells_->At(cell.row, cell.col, "Drive (ghost index)");
    }

    // The car, its velocity and the candidates of its next move, on the screen or off it.
    void ShowCar() {
        if (model_.Finished()) {
            return;
        }
        const CarState& car = model_.Car();
        for (const MoveOutcome& o : model_.Candidates()) {
            if (o.kind == OutcomeKind::Move) {
                SetMark(o.to.pos, DriveMoveColour);
            } else if (o.kind == OutcomeKind::Crash) {
                SetMark(o.aim, DriveCrashColour);
            }
        }
        SetMark(car.pos, DriveCarColour);
        velocityTo_ = NoCell;
        const GridPos ahead{static_cast<Int16>(car.pos.row + car.vx),
                            static_cast<Int16>(car.pos.col + car.vy)};
        if ((car.vx != 0 || car.vy != 0) && SquareOnScreen(s_, ahead)) {
            velocityTo_ = ahead;
            overlay_.AddLine(VelocityLayer, car.pos, ahead);
        }
    }

    void HideCar() {
        if (model_.Finished()) {
            return;
        }
        const CarState& car = model_.Car();
        for (const MoveOutcome& o : model_.Candidates()) {
            if (o.kind == OutcomeKind::Move) {
                overlay_.SetLook(o.to.pos, LookAt(o.to.pos));
            } else if (o.kind == OutcomeKind::Crash) {
                overlay_.SetLook(o.aim, LookAt(o.aim));
            }
        }
        overlay_.SetLook(car.pos, LookAt(car.pos));
        if (velocityTo_.row != 0) {
            overlay_.RemoveLine(VelocityLayer, car.pos, velocityTo_);
            velocityTo_ = NoCell;
        }
    }

    void SetMark(GridPos cell, Word colour) {
        CellLook look = MarkOf(colour);
        look.ghost = ghost_ && OnGhost(cell);
        overlay_.SetLook(cell, look);
    }

    // A step made: its line and the mark of the cell it landed on.
    void PutDown(const DriveModel::Step& step) {
        if (step.outcome.kind != OutcomeKind::Move) {
            return;
        }
        overlay_.AddLine(TrailLayer, step.before.pos, step.outcome.to.pos);
        const GridPos to = step.outcome.to.pos;
        ++landed_->At(to.row, to.col, "Drive (landed index)");
        overlay_.SetLook(to, LookAt(to));
    }

    // A step taken back: its line and mark go, as it was before.
    void TakeBack(const DriveModel::Step& step) {
        if (step.outcome.kind != OutcomeKind::Move) {
            return;
        }
        overlay_.RemoveLine(TrailLayer, step.before.pos, step.outcome.to.pos);
        const GridPos to = step.outcome.to.pos;
        --landed_->At(to.row, to.col, "Drive (landed index)");
        overlay_.SetLook(to, LookAt(to));
    }

    void ShowGhost() {
        if (exact_ == nullptr) {
            return;
        }
        if (ghostCells_ == nullptr) {
            ghostCells_ = std::make_unique<RangeGrid<bool, 1, GridLimit>>();
            for (std::size_t i = 1; i < exact_->cells.size(); ++i) {
                ghostCells_->At(exact_->cells[i].row, exact_->cells[i].col, "Drive (ghost index)") =
                    true;
            }
        }
        for (std::size_t i = 1; i < exact_->cells.size(); ++i) {
            const GridPos cell = exact_->cells[i];
            CellLook look = overlay_.LookOf(cell);
            look.ghost = ghost_;
            overlay_.SetLook(cell, look);
        }
    }

    // The route file gets the moves, one line each, and is closed; the marks and lines go and
    // the cells the moves reached are painted red, as a trace paints a route, which becomes the
    // picture the ghost is shown over.
    void Finish() {
        overlay_.Clear();
        overlay_.Flush();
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
        overlay_.Rebase();
        ShowGhost();
    }

    // Before the finishing move is taken back: the route file is emptied again and the map, the
    // route so far and its marks come back.
    void Unfinish() {
        if (!model_.Finished()) {
            return;
        }
        Rewrite(s_.textFile, "Drive (empty route file)");
        overlay_.Clear();
        overlay_.SetBase(*map_);
        for (const DriveModel::Step& step : model_.Steps()) {
            if (step.outcome.kind == OutcomeKind::Move) {
                overlay_.AddLine(TrailLayer, step.before.pos, step.outcome.to.pos);
            }
        }
        for (const DriveModel::Step& step : model_.Steps()) {
            if (step.outcome.kind == OutcomeKind::Move) {
                overlay_.SetLook(step.outcome.to.pos, LookAt(step.outcome.to.pos));
            }
        }
        ShowGhost();
    }

    void ShowPanel() { panel_.Show(DrivePanel(DrivePanelFacts{model_, exact_, notice_})); }

    static constexpr GridPos NoCell{0, 0};

    RaceState& s_;
    Platform& platform_;
    const ExactRoute* exact_;
    const DriveReports& reports_;
    DriveModel model_;
    TrackOverlay overlay_;
    PanelView panel_;
    std::unique_ptr<Screen> map_;  // the screen as the map left it
    // How many of the moves so far land on each cell.
    std::unique_ptr<RangeGrid<std::uint32_t, 1, GridLimit>> landed_;
    std::unique_ptr<RangeGrid<bool, 1, GridLimit>> ghostCells_;  // the exact route's cells
    GridPos velocityTo_ = NoCell;  // where the car's velocity line ends; row 0: none shown
    bool ghost_ = false;
    std::string notice_;  // a line of explanation, until the next change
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
        case 'r':
        case 'R':
            return DriveCommand{DriveAction::Restart, 0};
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
        case DriveAction::Restart:
            return 'r';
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
    if (command.action == DriveAction::Undo || command.action == DriveAction::Restart) {
        if (steps_.empty()) {
            return false;
        }
        const std::size_t keep = command.action == DriveAction::Undo ? steps_.size() - 1 : 0;
        car_ = steps_[keep].before;
        while (steps_.size() > keep) {
            moves_ -= steps_.back().outcome.kind == OutcomeKind::Move ? 1 : 0;
            steps_.pop_back();
        }
        finished_ = false;
        Consider();
        return true;
    }
    if (finished_) {
        return false;
    }
    int trial = command.trial;
    switch (command.action) {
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
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const DriveAction action = commands[i].action;
        const bool finished = drive.Finished();
        if (!drive.Apply(commands[i]) && !finished &&
            (action == DriveAction::Accelerate || action == DriveAction::Crash)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

namespace {

// "2 moves", "1 crash": the drive's figures in words.
std::string MovesOf(const DriveModel& drive) {
    return CountOf(static_cast<long>(drive.Moves()), "move", "moves");
}
std::string CrashesOf(const DriveModel& drive) {
    return CountOf(static_cast<long>(drive.Crashes()), "crash", "crashes");
}

}  // namespace

std::string DriveStatus(const DriveModel& drive, const ExactRoute* exact) {
    if (!drive.Finished()) {
        return "driving: " + MovesOf(drive) + ", " + CrashesOf(drive);
    }
    // A drive can only finish where a route exists, and then the exact route exists too.
    return "finished in " + MovesOf(drive) + " (" + CrashesOf(drive) +
           "); the exact route takes " +
           (exact != nullptr ? std::to_string(exact->moves.size()) : std::string("?"));
}

std::vector<PanelLine> DrivePanel(const DrivePanelFacts& facts) {
    const DriveModel& drive = facts.drive;
    const std::string moves = std::to_string(drive.Moves());
    const std::string crashes = std::to_string(drive.Crashes());
    const std::string par = facts.exact != nullptr ? std::to_string(facts.exact->moves.size())
                                                   : std::string("-");
    std::vector<PanelLine> lines;
    if (drive.Finished()) {
        lines.push_back(Figure("Finished", "Done", PanelHeading));
        const long exactMoves =
            facts.exact != nullptr ? static_cast<long>(facts.exact->moves.size()) : 0;
        lines.push_back(Figure(MovesOf(drive), "m " + moves));
        lines.push_back(Figure(CrashesOf(drive), "c " + crashes));
        lines.push_back(Figure("exact route: " + CountOf(exactMoves, "move", "moves"), "p " + par));
        lines.push_back(Gap());
        lines.push_back(Words("r drives again"));
        lines.push_back(Words("u takes the last move back"));
        lines.push_back(Words("g shows the exact route"));
        lines.push_back(Words("right button ends"));
    } else {
        const CarState& car = drive.Car();
        const std::string velocity = std::to_string(car.vx) + "," + std::to_string(car.vy);
        lines.push_back(Words("Drive", PanelHeading));
        lines.push_back(Figure("moves    " + moves, "m " + moves));
        lines.push_back(Figure("crashes  " + crashes, "c " + crashes));
        lines.push_back(Figure("velocity " + velocity, "v " + velocity));
        lines.push_back(Figure("par      " + par, "p " + par));
        lines.push_back(Gap());
        lines.push_back(Words("keys", PanelHeading));
        lines.push_back(Words("1-9 accelerate"));
        lines.push_back(Words("5 or car: crash"));
        lines.push_back(Words("u undo"));
        lines.push_back(Words("r start again"));
        lines.push_back(Words("g exact route"));
        lines.push_back(Words("right button ends"));
        lines.push_back(Gap());
        lines.push_back(Legend(DriveCarColour, "car"));
        lines.push_back(Legend(DriveMoveColour, "next move"));
        lines.push_back(Legend(DriveCrashColour, "crash"));
        lines.push_back(Legend(DriveRouteColour, "route so far"));
        lines.push_back(Legend(DriveGhostColour, "exact route"));
    }
    if (!facts.notice.empty()) {
        lines.push_back(Gap());
        lines.push_back(Words(facts.notice, 12));
    }
    return lines;
}

void DriveLoop(RaceState& s, Platform& platform, const ExactRoute* exact,
               const DriveReports& reports) {
    Driving driving(s, platform, exact, reports);
    driving.Run();
}

}  // namespace gridrace
