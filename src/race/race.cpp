/*
 * Plays a race turn by turn on one track and turns its state into standings, panel lines and a
 * status line. Consider works out the current car's options with the cells of the other racing
 * cars blocked. A caller picks one by index, through OptionOf for a person's command or
 * ComputerChoice for a computer, and hands it to Take. Take applies it and lets Advance choose the
 * next car and call Consider again, so an index holds only until the next Take.
 * FirstRefusedRaceStep plays the same turns on a model of its own to test a list of steps.
 */
#include "race/race.hpp"

#include <algorithm>

namespace gridrace {

namespace {

// Must keep the order of RaceDriver: DriverName indexes it by the enumerator's value, and
// ParseRaceDrivers casts a position back. "good" at 2 is RaceDriver::Good.
constexpr const char* kDriverNames[] = {"you", "exact", "good", "novice"};

}  // namespace

const char* DriverName(RaceDriver driver) {
    return kDriverNames[static_cast<int>(driver)];
}

// On failure `drivers` keeps the names accepted before the bad one; on success `error` is left as
// it was.
bool ParseRaceDrivers(std::string_view list, std::vector<RaceDriver>& drivers, std::string& error) {
    drivers.clear();
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        const auto known = std::find(std::begin(kDriverNames), std::end(kDriverNames), name);
        // An empty piece matches no name, so an empty list fails here, and so does "you," on its
        // second pass.
        if (known == std::end(kDriverNames)) {
            error = name.empty() ? "--race needs 1 to 4 drivers, comma-separated: you, exact, "
                                   "good or novice"
                                 : "--race: unknown driver '" + std::string(name) +
                                       "' (you, exact, good or novice)";
            return false;
        }
        if (drivers.size() == MostRaceCars) {
            error = "--race takes at most 4 drivers";
            return false;
        }
        drivers.push_back(static_cast<RaceDriver>(known - std::begin(kDriverNames)));
        if (comma == std::string_view::npos) {
            return true;
        }
        list.remove_prefix(comma + 1);
    }
}

// The unsigned arithmetic wraps modulo 2^64, which the mixing relies on. Only the added constant
// changes the state; the mixing works on a copy. The same seed therefore gives the same sequence.
std::uint64_t SplitMix64::Next() {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// The model keeps a reference to `s`, which must outlive it.
RaceModel::RaceModel(const RaceState& s, std::vector<RaceDriver> drivers, std::uint64_t seed)
    : s_(s), numbers_(seed) {
    for (const RaceDriver driver : drivers) {
        // The trail begins with the start cell and so stays one longer than `moves`; the screen
        // relies on this to read the last two cells after a move.
        Car car{driver, CarState{s.start, 0, 0}, Standing::Racing, 0, 0, {}, {s.start}};
        cars_.push_back(std::move(car));
    }
    // Set before Consider, which would otherwise index an empty cars_.
    over_ = cars_.empty();
    Consider();
}

// Has to run after each change of turn, as options_ and blocked_ describe the current car only.
void RaceModel::Consider() {
    blocked_.clear();
    options_.clear();
    if (over_) {
        return;
    }
    for (std::size_t i = 0; i < cars_.size(); ++i) {
        if (i != current_ && cars_[i].standing == Standing::Racing) {
            blocked_.push_back(cars_[i].state.pos);
        }
    }
    const CarState& car = cars_[current_].state;
    // Held back until the moves are in, so that the crash ends up last, where CrashOption looks
    // for it. If trials 0 and 2 crash and 1 and 3 move to different cells, the options are trials
    // 1, 3, 0.
    std::optional<RaceOption> crash;
    for (int trial = 0; trial < TrialCount; ++trial) {
        const MoveOutcome o = OutcomeOf(s_, car, trial, blocked_);
        if (o.kind == OutcomeKind::Crash && !crash) {
            crash = RaceOption{trial, o};
        } else if (o.kind == OutcomeKind::Move &&
                   std::none_of(options_.begin(), options_.end(), [&](const RaceOption& known) {
                       return known.outcome.to.pos == o.to.pos;
                   })) {
            options_.push_back(RaceOption{trial, o});
        }
    }
    if (crash) {
        options_.push_back(*crash);
    }
}

int RaceModel::CrashOption() const {
    return !options_.empty() && options_.back().outcome.kind == OutcomeKind::Crash
               ? static_cast<int>(options_.size()) - 1
               : -1;
}

int RaceModel::OptionOf(const DriveCommand& command) const {
    // Stop sets over_ without clearing the options, so the flag has to be tested here and in Take.
    if (over_) {
        return -1;
    }
    if (command.action == DriveAction::Crash) {
        return CrashOption();
    }
    if (command.action != DriveAction::Accelerate || command.trial < 0 ||
        command.trial >= TrialCount) {
        return -1;
    }
    // options_ keeps one trial per landing cell, so the command's trial may not be in it. Its
    // outcome is worked out afresh and matched by landing cell, and any crashing trial maps to the
    // single crash option.
    const MoveOutcome o = OutcomeOf(s_, cars_[current_].state, command.trial, blocked_);
    if (o.kind == OutcomeKind::Crash) {
        return CrashOption();
    }
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (o.kind == OutcomeKind::Move && options_[i].outcome.kind == OutcomeKind::Move &&
            options_[i].outcome.to.pos == o.to.pos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Can advance numbers_, so it should be called once per computer turn; an extra call could shift
// the later choices of every good or novice driver.
int RaceModel::ComputerChoice() {
    if (options_.empty()) {
        return -1;
    }
    const Car& car = cars_[current_];
    // The exact route's first step from here; without a route the first option (a move before
    // the crash).
    int exact = -1;
    if (const std::optional<ExactRoute> route = FindExactRoute(s_, car.state, blocked_)) {
        // A first step that crashes is the crash option, as a key's acceleration would be.
        exact = OptionOf(DriveCommand{DriveAction::Accelerate, route->firstTrial});
    }
    if (exact < 0) {
        return 0;
    }
    // Returns before a draw, so an exact driver uses up no numbers. The size test also keeps
    // `others` below from being zero in the modulo.
    if (car.driver == RaceDriver::Exact || options_.size() < 2) {
        return exact;
    }
    const std::uint64_t r1 = numbers_.Next();
    // Good deviates on one remainder in four, novice on one in two.
    const bool deviates = car.driver == RaceDriver::Good ? r1 % 4 == 0 : r1 % 2 == 0;
    if (!deviates) {
        return exact;
    }
    const std::uint64_t others = options_.size() - 1;
    const int pick = static_cast<int>(numbers_.Next() % others);
    // Skips over the exact option without a second draw. With 5 options and exact 2, pick is 0 to
    // 3: 0 and 1 stay, 2 and 3 become 3 and 4.
    return pick < exact ? pick : pick + 1;
}

void RaceModel::Take(int option) {
    // A refused call changes nothing and does not use up the turn.
    if (over_ || option >= static_cast<int>(options_.size()) || (option < 0 && !options_.empty())) {
        return;
    }
    Car& car = cars_[current_];
    // A pass or a crash counts as a turn too, and so towards the place and the turn limit.
    ++car.turns;
    if (option >= 0) {
        const MoveOutcome o = options_[static_cast<std::size_t>(option)].outcome;
        car.state = o.to;
        roundChanged_ = true;
        // A crash changes the state but adds no move or trail cell, so the route holds moves
        // alone.
        if (o.kind == OutcomeKind::Crash) {
            ++car.crashes;
        } else {
            car.moves.push_back(Move{o.to.vx, o.to.vy});
            car.trail.push_back(o.to.pos);
            if (o.finish) {
                car.standing = Standing::Finished;
            }
        }
    }
    // Tested after the finish, so a computer that finishes on its last allowed turn still counts
    // as finished. People have no limit.
    if (car.standing == Standing::Racing && car.driver != RaceDriver::You &&
        car.turns >= ComputerTurnLimit) {
        car.standing = Standing::Out;
    }
    Advance();
}

// The next car still racing after the current one; past the last car a new round begins, unless
// in the round that ends no car could move or crash: then nothing will change any more.
void RaceModel::Advance() {
    auto racing = [&](std::size_t i) { return cars_[i].standing == Standing::Racing; };
    for (std::size_t i = current_ + 1; i < cars_.size(); ++i) {
        if (racing(i)) {
            current_ = i;
            Consider();
            return;
        }
    }
    // May find the current car again when it is the only one left racing.
    const auto first = std::find_if(cars_.begin(), cars_.end(),
                                    [](const Car& c) { return c.standing == Standing::Racing; });
    // roundChanged_ is cleared only when a new round starts, so here it covers the whole round
    // just ended.
    if (first == cars_.end() || !roundChanged_) {
        over_ = true;
        Consider();
        return;
    }
    roundChanged_ = false;
    current_ = static_cast<std::size_t>(first - cars_.begin());
    Consider();
}

std::vector<int> RaceModel::Places() const {
    std::vector<int> places(cars_.size(), 0);
    for (std::size_t i = 0; i < cars_.size(); ++i) {
        if (cars_[i].standing != Standing::Finished) {
            continue;
        }
        // Counts the finishers with strictly fewer turns: 8, 8 and 10 turns give places 1, 1 and
        // 3.
        places[i] =
            1 + static_cast<int>(std::count_if(cars_.begin(), cars_.end(), [&](const Car& c) {
                return c.standing == Standing::Finished && c.turns < cars_[i].turns;
            }));
    }
    return places;
}

std::string RaceModel::Name(std::size_t car) const {
    return "car " + std::to_string(car + 1) + " (" + DriverName(cars_[car].driver) + ")";
}

std::vector<std::size_t> RaceModel::StandingsOrder() const {
    const std::vector<int> places = Places();
    std::vector<std::size_t> order(cars_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int pa = places[a] == 0 ? 1 << 30 : places[a];
        const int pb = places[b] == 0 ? 1 << 30 : places[b];
        return pa < pb;
    });
    return order;
}

std::vector<std::string> RaceModel::Standings() const {
    const std::vector<int> places = Places();
    std::vector<std::string> lines;
    for (const std::size_t i : StandingsOrder()) {
        const Car& car = cars_[i];
        lines.push_back((places[i] > 0 ? "place " + std::to_string(places[i]) : "did not finish") +
                        ": " + Name(i) + ": " + CountOf(car.turns, "turn", "turns") + ", " +
                        CountOf(car.crashes, "crash", "crashes"));
    }
    return lines;
}

Word RaceCarColour(std::size_t car) {
    // None of them a colour of the map or of the candidates.
    constexpr Word colours[MostRaceCars] = {13, 10, 7, 4};  // light magenta, light green,
                                                            // light grey, red
    return colours[car % MostRaceCars];
}

std::vector<PanelLine> RacePanel(const RaceModel& race) {
    const std::vector<RaceModel::Car>& cars = race.Cars();
    const std::vector<int> places = race.Places();
    auto figures = [&](std::size_t i) {
        const RaceModel::Car& car = cars[i];
        return Figure(
            CountOf(car.turns, "turn", "turns") + ", " + CountOf(car.crashes, "crash", "crashes"),
            "t " + std::to_string(car.turns));
    };
    auto name = [&](std::size_t i) {
        return "car " + std::to_string(i + 1) + " " + DriverName(cars[i].driver);
    };
    std::vector<PanelLine> lines;
    // Returns early, since Current() means nothing once the race is over.
    if (race.Over()) {
        lines.push_back(Figure("Race over", "Over", PanelHeading));
        for (const std::size_t i : race.StandingsOrder()) {
            lines.push_back(
                Legend(RaceCarColour(i),
                       (places[i] > 0 ? std::to_string(places[i]) + ". " : "- ") + name(i)));
            lines.push_back(figures(i));
        }
        lines.push_back(Gap());
        lines.push_back(Words("right button ends"));
        return lines;
    }
    lines.push_back(Words("Race", PanelHeading));
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const RaceModel::Car& car = cars[i];
        // A place shown during the race is already final: each racing car takes one turn a round,
        // so a later finisher cannot have fewer turns.
        const std::string state = car.standing == RaceModel::Standing::Finished
                                      ? ": place " + std::to_string(places[i])
                                  : car.standing == RaceModel::Standing::Out ? ": out"
                                                                             : "";
        lines.push_back(Legend(RaceCarColour(i), name(i) + state));
        lines.push_back(figures(i));
    }
    lines.push_back(Gap());
    lines.push_back(Figure("to move: car " + std::to_string(race.Current() + 1),
                           "car " + std::to_string(race.Current() + 1), PanelHeading));
    lines.push_back(Gap());
    if (std::any_of(cars.begin(), cars.end(),
                    [](const RaceModel::Car& c) { return c.driver == RaceDriver::You; })) {
        lines.push_back(Words("keys", PanelHeading));
        lines.push_back(Words("1-9 accelerate"));
        lines.push_back(Words("5 or car: crash"));
        lines.push_back(Words("right button ends"));
        lines.push_back(Gap());
    }
    lines.push_back(Legend(DriveMoveColour, "next move"));
    lines.push_back(Legend(DriveCrashColour, "crash"));
    return lines;
}

std::string RaceStatus(const RaceModel& race) {
    if (!race.Over()) {
        return race.Name(race.Current()) + " to move";
    }
    const std::vector<int> places = race.Places();
    std::string winners;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i] == 1) {
            winners += (winners.empty() ? "" : ", ") + race.Name(i);
        }
    }
    if (winners.empty()) {
        return "race over: no car finished";
    }
    // Winners share the same number of turns, so the first one's figure serves for all. The find
    // succeeds because `winners` is not empty.
    return "race over: " + winners + " won in " +
           CountOf(race.Cars()[static_cast<std::size_t>(std::find(places.begin(), places.end(), 1) -
                                                      places.begin())]
                     .turns,
                 "turn", "turns");
}

// With the same seed the computers choose as in the race itself, so the people's steps meet the
// same positions.
long FirstRefusedRaceStep(const RaceState& s, const std::vector<RaceDriver>& drivers,
                          std::uint64_t seed, const std::vector<DriveCommand>& steps) {
    RaceModel race(s, drivers, seed);
    auto personRacing = [&] {
        return std::any_of(race.Cars().begin(), race.Cars().end(), [](const RaceModel::Car& c) {
            return c.driver == RaceDriver::You && c.standing == RaceModel::Standing::Racing;
        });
    };
    std::size_t next = 0;
    while (!race.Over() && personRacing()) {
        const RaceModel::Car& car = race.Cars()[race.Current()];
        // Comes before the driver test: a person without options passes and uses up no step, as in
        // the race loop.
        if (race.Options().empty()) {
            race.Take(-1);
        } else if (car.driver != RaceDriver::You) {
            // Running out of steps while a person still races is no refusal.
            race.Take(race.ComputerChoice());
        } else if (next == steps.size()) {
            return -1;
        } else {
            const int option = race.OptionOf(steps[next]);
            if (option < 0) {
                return static_cast<long>(next);
            }
            race.Take(option);
            ++next;
        }
    }
    return -1;
}

}  // namespace gridrace
