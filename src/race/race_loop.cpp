// The race on the screen and at the controls.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "display/display.hpp"
#include "display/overlay.hpp"
#include "display/panel.hpp"
#include "race/race.hpp"
#include "trace/trace.hpp"

namespace gridrace {

namespace {

// The overlay's line layers: each car's trail in a layer of its own, under the velocity of the
// car to move.
constexpr int VelocityLayer = static_cast<int>(MostRaceCars);
static_assert(VelocityLayer < TrackOverlay::Layers);
// The dot in the middle of a car's mark, which tells it from the cells of its trail.
constexpr Word CarDot = White;


// The race's marks and lines over the map: each car's trail (a line from square centre to square
// centre for every move, a mark in its colour on every cell landed on, the last car to land
// there showing), every car still racing on its cell (its mark with a dot), and the current
// car's candidates and velocity as in the drive. Only the cells and lines that may have changed
// are drawn again after a step, so a step costs the same however many came before it.
class RaceScreen {
public:
    RaceScreen(const RaceState& s, GraphicsKernel& graphics)
        : s_(s),
          overlay_(s, graphics, CarDot),
          landed_(std::make_unique<RangeGrid<std::uint8_t, 1, GridLimit>>()) {
        for (std::size_t car = 0; car < MostRaceCars; ++car) {
            overlay_.SetLayerColour(static_cast<int>(car), RaceCarColour(car));
        }
    }

    // At the start (no car moved), and after a step of car `moved`.
    void Update(const RaceModel& race, std::optional<std::size_t> moved) {
        std::vector<GridPos> cells;
        cells.swap(marked_);
        if (moved && race.Cars()[*moved].moves.size() > landedMoves_[*moved]) {
            const std::vector<GridPos>& trail = race.Cars()[*moved].trail;
            const GridPos from = trail[trail.size() - 2], to = trail.back();
            overlay_.AddLine(static_cast<int>(*moved), from, to);
            landed_->At(to.row, to.col, "Race (landed index)") =
                static_cast<std::uint8_t>(*moved + 1);
            landedMoves_[*moved] = race.Cars()[*moved].moves.size();
            cells.push_back(to);
        }
        if (velocityTo_) {
            overlay_.RemoveLine(VelocityLayer, velocityFrom_, *velocityTo_);
            velocityTo_.reset();
        }
        candidates_.clear();
        if (!race.Over()) {
            const CarState& car = race.Cars()[race.Current()].state;
            for (int trial = 0; trial < TrialCount; ++trial) {
                const MoveOutcome o = OutcomeOf(s_, car, trial, race.Blocked());
                if (o.kind != OutcomeKind::None) {
                    candidates_.push_back(o);
                    marked_.push_back(o.aim);
                }
            }
            const GridPos ahead{static_cast<Int16>(car.pos.row + car.vx),
                                static_cast<Int16>(car.pos.col + car.vy)};
            if ((car.vx != 0 || car.vy != 0) && SquareOnScreen(s_, ahead)) {
                overlay_.SetLayerColour(VelocityLayer, RaceCarColour(race.Current()));
                overlay_.AddLine(VelocityLayer, car.pos, ahead);
                velocityFrom_ = car.pos;
                velocityTo_ = ahead;
            }
        }
        for (const RaceModel::Car& car : race.Cars()) {
            if (car.standing == RaceModel::Standing::Racing) {
                marked_.push_back(car.state.pos);
            }
        }
        cells.insert(cells.end(), marked_.begin(), marked_.end());
        for (const GridPos& cell : cells) {
            overlay_.SetLook(cell, LookAt(race, cell));
        }
        overlay_.Flush();
    }

    // The current car's candidates: what each acceleration does, for a click on its cell.
    const std::vector<MoveOutcome>& Candidates() const { return candidates_; }

private:
    // A candidate over a car over a trail; a car's mark, and a candidate's where a car stands,
    // with the dot.
    CellLook LookAt(const RaceModel& race, const GridPos& cell) const {
        // A car on the cell: the current one first, else the first in car order.
        std::optional<std::size_t> car;
        for (std::size_t i = 0; i < race.Cars().size(); ++i) {
            const RaceModel::Car& c = race.Cars()[i];
            if (c.standing == RaceModel::Standing::Racing && c.state.pos == cell &&
                (!car || (!race.Over() && i == race.Current()))) {
                car = i;
            }
        }
        const auto candidate =
            std::find_if(candidates_.begin(), candidates_.end(),
                         [&](const MoveOutcome& o) { return o.aim == cell; });
        CellLook look;
        if (candidate != candidates_.end()) {
            look =
                MarkOf(candidate->kind == OutcomeKind::Move ? DriveMoveColour : DriveCrashColour);
        } else if (car) {
            look = MarkOf(RaceCarColour(*car));
        } else if (const std::uint8_t owner =
                       landed_->At(cell.row, cell.col, "Race (landed index)")) {
            look = MarkOf(RaceCarColour(owner - 1U));
        }
        look.ghost = car.has_value();
        return look;
    }

    const RaceState& s_;
    TrackOverlay overlay_;
    // Per cell the car whose move landed there last, + 1; 0 for none.
    std::unique_ptr<RangeGrid<std::uint8_t, 1, GridLimit>> landed_;
    std::array<std::size_t, MostRaceCars> landedMoves_{};  // each car's moves drawn so far
    std::vector<MoveOutcome> candidates_;
    std::vector<GridPos> marked_;  // the cells of the candidates and the cars, as shown now
    GridPos velocityFrom_{};
    std::optional<GridPos> velocityTo_;  // the current car's velocity line, when one is shown
};

// The race's loop: the model, the screen, and what comes in from the mouse and the keys at a
// person's turn.
class Racing {
public:
    Racing(RaceState& s, Platform& platform, const std::vector<RaceDriver>& drivers,
           std::uint64_t seed, const RaceReports& reports)
        : s_(s),
          platform_(platform),
          reports_(reports),
          race_(s, drivers, seed),
          screen_(s, platform.graphics),
          panel_(s, platform.graphics) {
        const auto first = std::find(drivers.begin(), drivers.end(), RaceDriver::You);
        if (first != drivers.end()) {
            routeCar_ = static_cast<std::size_t>(first - drivers.begin());
        }
    }

    void Run() {
        screen_.Update(race_, std::nullopt);
        Report();
        if (race_.Over()) {
            End();
        }
        // The right button ends the race once it has been seen up: held when the race begins,
        // it does nothing until it is let go.
        bool rightUp = false;
        Word last = 0;
        for (;;) {
            // Asked to end by other means than the buttons (a signal to a headless run): as
            // the right button, between any two turns.
            if (platform_.EndAsked()) {
                Stop();
                return;
            }
            if (!race_.Over()) {
                const RaceModel::Car& car = race_.Cars()[race_.Current()];
                if (race_.Options().empty() || car.driver != RaceDriver::You) {
                    // A computer's step is shown as its turn, and then the next turn is told.
                    const bool person = car.driver == RaceDriver::You;
                    const std::string turn = RaceStatus(race_);
                    Take(person ? -1 : race_.ComputerChoice(), person);
                    if (!person) {
                        if (platform_.steps != nullptr && !platform_.steps->ShowStep(turn)) {
                            Stop();
                            return;
                        }
                        Report();
                    }
                    continue;
                }
            }
            // A person's turn, or the race is over: the buttons and the keys.
            s_.mouseRegs.ax = MouseReadButtons;
            RaiseInterrupt(platform_.mouse, MouseInterrupt, s_.mouseRegs);
            const Word buttons = s_.mouseRegs.bx;
            if (buttons == RightButton && rightUp) {
                Stop();
                return;
            }
            rightUp = rightUp || (buttons & RightButton) == 0;
            // A click is the left button alone, newly pressed: holding it makes no more.
            if (buttons == LeftButton && last != LeftButton) {
                Click(s_.mouseRegs.cx, s_.mouseRegs.dx);
            }
            last = buttons;
            // One step at most: after it the computers may have their turns.
            const std::size_t turns = TurnsTaken();
            while (TurnsTaken() == turns && platform_.keyboard.KeyWaiting()) {
                const DriveCommand command = CommandOfKey(platform_.keyboard.ReadKey());
                if (!race_.Over()) {
                    Take(race_.OptionOf(command));
                }
            }
        }
    }

private:
    std::size_t TurnsTaken() const {
        std::size_t turns = 0;
        for (const RaceModel::Car& car : race_.Cars()) {
            turns += static_cast<std::size_t>(car.turns);
        }
        return turns;
    }

    // A click on a move's landing makes that move; one on the car's own cell or on a crash's
    // wall or car crashes.
    void Click(Word x, Word y) {
        GridPos cell{};
        if (race_.Over() || !CellAtPixel(s_, x, y, cell)) {
            return;
        }
        const bool crash =
            (cell == race_.Cars()[race_.Current()].state.pos) ||
            std::any_of(screen_.Candidates().begin(), screen_.Candidates().end(),
                        [&](const MoveOutcome& o) {
                            return o.kind == OutcomeKind::Crash && o.aim == cell;
                        });
        if (crash) {
            Take(race_.CrashOption());
            return;
        }
        const auto& options = race_.Options();
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].outcome.kind == OutcomeKind::Move &&
                options[i].outcome.to.pos == cell) {
                Take(static_cast<int>(i));
                return;
            }
        }
    }

    // The current car takes `option` (-1: passes, when it has none; else -1 does nothing), and
    // with `report` the next turn is told.
    void Take(int option, bool report = true) {
        if (option < 0 && !race_.Options().empty()) {
            return;
        }
        const std::size_t car = race_.Current();
        race_.Take(option);
        const RaceModel::Car& taken = race_.Cars()[car];
        s_.curRow = taken.state.pos.row;
        s_.curCol = taken.state.pos.col;
        screen_.Update(race_, car);
        if (routeCar_ == car && taken.standing == RaceModel::Standing::Finished) {
            WriteRoute(taken);
        }
        if (report) {
            Report();
        }
        if (race_.Over()) {
            End();
        }
    }

    // The route file gets the moves of the first person's car, one line each, and is closed.
    void WriteRoute(const RaceModel::Car& car) {
        for (const Move& move : car.moves) {
            WriteMove(s_.textFile, move.vx, move.vy, "Race (write route file)");
        }
        Close(s_.textFile, "Race (close route file)");
    }

    // Whose turn it is, in the status line and in the panel.
    void Report() {
        reports_.status(RaceStatus(race_));
        ShowPanel();
    }

    // Draws the rows of the panel whose line has changed.
    void ShowPanel() { panel_.Show(RacePanel(race_)); }

    // The race has ended by itself: the standings, once.
    void End() {
        if (told_) {
            return;
        }
        told_ = true;
        screen_.Update(race_, std::nullopt);
        ShowPanel();
        for (const std::string& line : race_.Standings()) {
            reports_.standing(line);
        }
    }

    // The user ends the race (the right button): where it stands.
    void Stop() {
        if (!race_.Over()) {
            race_.Stop();
            Report();
        }
        End();
    }

    RaceState& s_;
    Platform& platform_;
    const RaceReports& reports_;
    RaceModel race_;
    RaceScreen screen_;
    std::optional<std::size_t> routeCar_;  // the first person's car
    bool told_ = false;
    PanelView panel_;
};

}  // namespace

void RaceLoop(RaceState& s, Platform& platform, const std::vector<RaceDriver>& drivers,
              std::uint64_t seed, const RaceReports& reports) {
    Racing racing(s, platform, drivers, seed, reports);
    racing.Run();
}

}  // namespace gridrace
