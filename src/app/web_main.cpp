// gridrace in a web page: the program on the page's canvas and pointer, --shortest, --check,
// --drive, --race, and the way the run ends. The page makes one instance of the program per run
// and hands it the track as mapa11.txt in its in-memory file system; standard output, standard
// error, the exit code and vystup.out go back to the page.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/program_end.hpp"
#include "drive/drive.hpp"
#include "race/race.hpp"
#include "platform/web/web_screen.hpp"
#include "search/exact_route.hpp"
#include "search/search.hpp"

#ifndef GRIDRACE_VERSION
#define GRIDRACE_VERSION "unknown"
#endif

namespace {

using namespace gridrace;

// The program state, zero at start, and the screen (with the pointer and the keys), for the whole
// run: the page reads the screen from here while the program waits.
RaceState state;
WebScreen screen(state.textFile);
GraphicsKernel kernel(&screen);

// The first two numbers of a drive's line of state: its moves and its crashes ("driving: 2
// moves, 1 crash", "finished in 5 moves (1 crash); ..."). False when it has fewer.
bool MovesAndCrashes(const std::string& line, std::size_t& moves, std::size_t& crashes) {
    std::size_t numbers[2] = {0, 0};
    int found = 0;
    for (std::size_t i = 0; i < line.size() && found < 2;) {
        if (std::isdigit(static_cast<unsigned char>(line[i])) == 0) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) != 0; ++i) {
            n = n * 10 + static_cast<std::size_t>(line[i] - '0');
        }
        numbers[found++] = n;
    }
    moves = numbers[0];
    crashes = numbers[1];
    return found == 2;
}

// The drive as the page's controls need it: which keypad keys have an outcome now (its
// direction pad), and the steps so far as the lines of a moves script (its links and its best
// drives). The drive tells its state once at the start and once after every command it takes;
// the moves and crashes in that line and the car's cell, which it leaves in curRow and curCol,
// say which command that was, and a model of the page's own takes the same one.
class DriveFollower {
public:
    void Start(const RaceState& s) {
        model_ = std::make_unique<DriveModel>(s);
        lines_.clear();
    }

    void Follow(const RaceState& s, const std::string& line) {
        std::size_t moves = 0, crashes = 0;
        if (!model_ || !MovesAndCrashes(line, moves, crashes)) {
            return;
        }
        const std::size_t steps = model_->Steps().size();
        if (moves + crashes == 0 && steps > 0) {
            // Driven again from the start.
            model_->Apply(DriveCommand{DriveAction::Restart, 0});
            lines_.clear();
        } else if (moves + crashes + 1 == steps) {
            model_->Apply(DriveCommand{DriveAction::Undo, 0});
            lines_.pop_back();
        } else if (moves + crashes == steps + 1 && moves == model_->Moves() + 1) {
            const auto& candidates = model_->Candidates();
            for (int trial = 0; trial < TrialCount; ++trial) {
                const MoveOutcome& o = candidates[static_cast<std::size_t>(trial)];
                if (o.kind == OutcomeKind::Move && o.to.pos.row == s.curRow &&
                    o.to.pos.col == s.curCol) {
                    model_->Apply(DriveCommand{DriveAction::Accelerate, trial});
                    lines_.push_back(std::to_string(TrialOrder[trial].dvx) + "," +
                                     std::to_string(TrialOrder[trial].dvy));
                    break;
                }
            }
        } else if (moves + crashes == steps + 1) {
            model_->Apply(DriveCommand{DriveAction::Crash, 0});
            lines_.push_back("crash");
        }
        Report();
    }

private:
    void Report() const {
        std::string keys;
        if (!model_->Finished()) {
            for (char digit = '1'; digit <= '9'; ++digit) {
                const DriveCommand command = CommandOfKey(static_cast<Word>(digit));
                const bool possible =
                    command.action == DriveAction::Crash
                        ? model_->FirstCrash() >= 0
                        : model_->Candidates()[static_cast<std::size_t>(command.trial)].kind !=
                              OutcomeKind::None;
                if (possible) {
                    keys += digit;
                }
            }
        }
        std::string script;
        for (const std::string& step : lines_) {
            script += step + "\n";
        }
        screen.ReportDrive(keys, script, false);
    }

    std::unique_ptr<DriveModel> model_;
    std::vector<std::string> lines_;
};

DriveFollower follower;

// The race as the page's controls need it, as for the drive: which keypad keys have an outcome
// for the person whose turn it is, and the people's steps so far as the lines of a moves script.
// The race tells whose turn it is once at the start and once after every turn (a move, a crash
// or a pass) and when the right button stops it. A model of the page's own, of the same
// drivers and seed, takes each turn: a computer's as the computer chooses (the same numbers
// drawn in the same order), a person's by the cell that car stands on after it, which the race
// leaves in curRow and curCol.
class RaceFollower {
public:
    void Start(const RaceState& s, const std::vector<RaceDriver>& drivers, std::uint64_t seed) {
        model_ = std::make_unique<RaceModel>(s, drivers, seed);
        lines_.clear();
        started_ = false;
    }

    void Follow(const RaceState& s, const std::string& line) {
        if (!model_) {
            return;
        }
        if (!started_) {
            started_ = true;
        } else if (line.starts_with("race over") && !model_->Over()) {
            model_->Stop();
        } else if (!model_->Over()) {
            Turn(s);
        }
        Report();
    }

private:
    void Turn(const RaceState& s) {
        const RaceModel::Car& car = model_->Cars()[model_->Current()];
        const auto& options = model_->Options();
        if (options.empty() || car.driver != RaceDriver::You) {
            model_->Take(car.driver == RaceDriver::You ? -1 : model_->ComputerChoice());
            return;
        }
        const bool stayed = car.state.pos.row == s.curRow && car.state.pos.col == s.curCol;
        for (std::size_t i = 0; i < options.size(); ++i) {
            const MoveOutcome& o = options[i].outcome;
            const bool taken = stayed ? o.kind == OutcomeKind::Crash
                                      : o.kind == OutcomeKind::Move && o.to.pos.row == s.curRow &&
                                            o.to.pos.col == s.curCol;
            if (taken) {
                const Acceleration a = TrialOrder[options[i].trial];
                lines_.push_back(o.kind == OutcomeKind::Crash
                                     ? std::string("crash")
                                     : std::to_string(a.dvx) + "," + std::to_string(a.dvy));
                model_->Take(static_cast<int>(i));
                return;
            }
        }
    }

    void Report() const {
        std::string keys;
        const bool person =
            !model_->Over() && model_->Cars()[model_->Current()].driver == RaceDriver::You;
        if (person) {
            for (char digit = '1'; digit <= '9'; ++digit) {
                if (model_->OptionOf(CommandOfKey(static_cast<Word>(digit))) >= 0) {
                    keys += digit;
                }
            }
        }
        std::string script;
        for (const std::string& step : lines_) {
            script += step + "\n";
        }
        screen.ReportDrive(keys, script, !person);
    }

    std::unique_ptr<RaceModel> model_;
    std::vector<std::string> lines_;
    bool started_ = false;
};

RaceFollower raceFollower;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseCommandLine(args);
    // The page is the screen, the mouse and the user's view of a stop.
    if (parsed.options && parsed.options->headless) {
        parsed = ParseResult{std::nullopt, "--headless and its options are not available in the "
                                           "browser"};
    } else if (parsed.options && parsed.options->messageBox) {
        parsed = ParseResult{std::nullopt, "--message-box is not available in the browser"};
    } else if (parsed.options && (parsed.options->example || parsed.options->track)) {
        parsed = ParseResult{std::nullopt, "the page hands the program its track; --example "
                                           "and a track on the command line are not available "
                                           "in the browser"};
    }
    if (!parsed.options) {
        WriteAll(STDERR_FILENO, "gridrace: " + parsed.error + "\n");
        ::_exit(UsageExit);
    }
    const Options& opt = *parsed.options;
    if (opt.help) {
        WriteAll(STDOUT_FILENO, UsageText());
        ::_exit(0);
    }
    if (opt.version) {
        WriteAll(STDOUT_FILENO, std::string("gridrace ") + GRIDRACE_VERSION + "\n");
        ::_exit(0);
    }
    if (opt.check) {
        ::_exit(RunCheck(*opt.check));
    }

    // A watched run shows its frames on the canvas.
    if (opt.watch) {
        screen.SetRate(*opt.watch);
    }
    Platform platform{kernel, screen, screen, opt.watch ? &screen : nullptr, nullptr, &screen};
    ProgramOptions options;
    options.shortest = opt.shortest;
    options.fit = opt.fit;
    options.drive = opt.drive;
    if (opt.race) {
        options.race = *opt.race;
        options.seed = opt.seed.value_or(1);
    }
    // The page reads what is going on from standard error: the drive's and the race's lines.
    options.status = [](const std::string& line) {
        WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
        follower.Follow(state, line);
    };
    options.beforeDrive = [&opt, &options](const RaceState& s) {
        if (opt.race) {
            raceFollower.Start(s, options.race, options.seed);
        } else {
            follower.Start(s);
        }
    };
    options.raceStatus = [](const std::string& line) {
        WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
        raceFollower.Follow(state, line);
    };
    options.standing = [](const std::string& line) {
        WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
    };
    RunToEnd(state, platform, [] { screen.ShowFinal(); }, nullptr, options);
}
