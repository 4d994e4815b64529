// gridrace: command line, adapter choice, and the way the process ends.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/examples.hpp"
#include "app/program_end.hpp"
#include "driver/program.hpp"
#include "platform/halt.hpp"
#include "platform/headless_mouse.hpp"
#include "platform/os_file.hpp"
#include "platform/png/frame_files.hpp"
#include "platform/png/screenshot.hpp"
#include "platform/process_signals.hpp"
#include "platform/window/window_module.hpp"

#ifndef GRIDRACE_VERSION
#define GRIDRACE_VERSION "unknown"
#endif

namespace {

using namespace gridrace;

// The program state, zero at start, for the whole run.
RaceState state;

void SaveScreenshot(const Options& opt, const GraphicsKernel& kernel) {
    if (!opt.screenshot || !kernel.EverStarted()) {
        return;
    }
    std::string error;
    if (!WriteScreenshot(kernel.GetScreen(), *opt.screenshot, error)) {
        WriteAll(STDERR_FILENO, "gridrace: " + error + "\n");
    }
}

// A mouse with no hardware behind it: nothing is pressed, ever. Used when there is no window,
// where graphics start-up fails and the program never reaches the mouse.
class NoMouse final : public MouseDevice {
public:
    bool Reset() override { return false; }
    MouseReading Read() override { return MouseReading{0, 0, 0}; }
};

// Reports the right button alone once SIGTERM, SIGINT or SIGHUP has asked a headless run to end,
// as the window does when it is closed; until then the buttons of `mouse`.
class EndOnSignal final : public MouseDevice {
public:
    explicit EndOnSignal(std::shared_ptr<MouseDevice> mouse) : mouse_(std::move(mouse)) {}
    bool Reset() override { return mouse_->Reset(); }
    void ShowCursor() override { mouse_->ShowCursor(); }
    MouseReading Read() override {
        if (!EndRequested()) {
            return mouse_->Read();
        }
        // Every button up first: a drive or a race takes the right button only after it has
        // seen it up, and the signal may come before its first read.
        const bool released = released_;
        released_ = true;
        return MouseReading{released ? RightButton : Word{0}, 0, 0};
    }

private:
    std::shared_ptr<MouseDevice> mouse_;
    bool released_ = false;
};

// A headless race holds no computer's step, but ends between any two of them once SIGTERM,
// SIGINT or SIGHUP has asked the run to end.
class EndOnSignalSteps final : public StepView {
public:
    bool ShowStep(std::string_view) override { return !EndRequested(); }
};

// The lines of a stop as one text: the line of standard output and, after a blank line, the one
// of standard error, without their line ends.
std::string MessageText(std::string out, std::string err) {
    auto trim = [](std::string& line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
    };
    trim(out);
    trim(err);
    return err.empty() ? out : out + "\n\n" + err;
}

// What became of the offer of a track.
enum class Offer { Chosen, Declined, NotShown };

// Offers the examples that have a route to drive to (those with the route the program writes
// beside their track) and a file of the user's in a message box with a button each; `twist` is
// the one Return presses. Sets `track` and `title` to the choice when one is made.
Offer OfferTrack(const WindowModule& window, std::string& track, std::string& title) {
    const std::string examples = ExamplesFolder();
    std::vector<std::string> buttons;
    for (const std::string& name : ExampleNames(examples)) {
        std::error_code missing;
        if (buttons.size() + 2 < MaxChoices &&
            std::filesystem::exists(std::filesystem::path(examples) / name / RouteFileName,
                                    missing)) {
            buttons.push_back(name);
        }
    }
    const std::size_t exampleCount = buttons.size();
    const auto twist = std::find(buttons.begin(), buttons.end(), "twist");
    const int returnButton = twist == buttons.end() ? 0 : static_cast<int>(twist - buttons.begin());
    const std::string openFile = "Open a track file\u2026";
    buttons.push_back(openFile);
    buttons.push_back("Quit");
    const std::string text =
        std::string("There is no track ") + MapFileName + " in this folder.\n\n" +
        "Drive one of the example tracks, or open a track file of your own.\n" +
        "The route is written to " + RouteFileName + " in the folder of your gridrace data.";
    for (;;) {
        const int chosen = window.askChoice("gridrace", text, buttons, returnButton);
        if (chosen == -2) {
            return Offer::NotShown;
        }
        if (chosen < 0 || static_cast<std::size_t>(chosen) > exampleCount) {
            return Offer::Declined;
        }
        if (static_cast<std::size_t>(chosen) < exampleCount) {
            title = buttons[static_cast<std::size_t>(chosen)];
            track = ExampleTrack(examples, title).value_or(std::string());
            return track.empty() ? Offer::Declined : Offer::Chosen;
        }
        std::string error;
        track = ChooseFile("gridrace: open a track file", error);
        if (!track.empty()) {
            title = std::filesystem::path(track).filename().string();
            return Offer::Chosen;
        }
        // Cancelled: back to the choice. No chooser: say so, then back to the choice.
        if (!error.empty()) {
            WriteAll(STDERR_FILENO, "gridrace: " + error + "\n");
            window.showMessage("gridrace", error);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    UseBinaryStandardStreams();
    IgnoreFileSizeSignal();
    std::vector<std::string> args = ProgramArguments(argc, argv);
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.options) {
        WriteAll(STDERR_FILENO, "gridrace: " + parsed.error + "\n");
        return UsageExit;
    }
    Options opt = *parsed.options;
    if (opt.help) {
        WriteAll(STDOUT_FILENO, UsageText());
        return 0;
    }
    if (opt.version) {
        WriteAll(STDOUT_FILENO, std::string("gridrace ") + GRIDRACE_VERSION + "\n");
        return 0;
    }
    // The track: mapa11.txt here, the one named, or an example's.
    std::string track = opt.track.value_or(std::string());
    std::string trackTitle = opt.track ? std::filesystem::path(*opt.track).filename().string()
                                       : std::string(MapFileName);
    if (opt.example) {
        const std::string folder = ExamplesFolder();
        if (opt.example->empty()) {
            WriteAll(STDOUT_FILENO, ExampleListing(folder));
            return 0;
        }
        const std::optional<std::string> found = ExampleTrack(folder, *opt.example);
        if (!found) {
            WriteAll(STDERR_FILENO,
                     "gridrace: no example '" + *opt.example + "'\n" + ExampleListing(folder));
            return UsageExit;
        }
        track = *found;
        trackTitle = *opt.example;
    }
    if (opt.check) {
        return RunCheck(opt.checkFileGiven || track.empty() ? *opt.check : track);
    }

    // Started without a terminal (from the desktop, or with a console of its own, which goes
    // with it): a stop's lines go into a message box too, and a track is to be offered.
    const bool messageBox = opt.messageBox || HasOwnConsole();
    const WindowModule* window = nullptr;
    std::string windowError;
    bool windowSought = false;
    // A track file dropped on the program, which runs in a console of its own then: the route
    // goes beside the track, as the desktop entry's Open With has it.
    if (HasOwnConsole() && opt.track) {
        const std::filesystem::path named(*opt.track);
        std::string error;
        if (named.has_parent_path() && EnterFolder(named.parent_path().string(), false, error)) {
            track = named.filename().string();
        }
    }
    // From the desktop without a track to read, the user chooses one, and drives it in the
    // folder of their data.
    std::error_code noFile;
    if (messageBox && !opt.headless && track.empty() &&
        !std::filesystem::exists(MapFileName, noFile)) {
        window = FindWindowModule(windowError);
        windowSought = true;
        // Where no box can be shown, the run goes on without a track, and stops as ever.
        const Offer offer =
            window != nullptr ? OfferTrack(*window, track, trackTitle) : Offer::NotShown;
        if (offer == Offer::Declined) {
            return 0;
        }
        if (offer == Offer::Chosen) {
            if (!opt.shortest && !opt.watch) {
                opt.drive = true;
            }
            std::string folder = UserDataFolder();
            std::string error;
            if (folder.empty() || !EnterFolder(folder, true, error)) {
                folder = std::filesystem::current_path(noFile).string();
                WriteAll(STDERR_FILENO,
                         "gridrace: " + (error.empty() ? "no folder for the user's data" : error) +
                             "\n");
            }
            WriteAll(STDERR_FILENO,
                     "gridrace: " + std::string(opt.drive ? "driving " : "running ") + trackTitle +
                         " in " + folder + "; the route goes to " + RouteFileName + " there\n");
        }
    }

    // Frames are written into a folder that is there already and holds none yet, so that the
    // frames of two runs never mix.
    if (opt.frames) {
        std::error_code error;
        if (!std::filesystem::is_directory(*opt.frames, error)) {
            WriteAll(STDERR_FILENO, "gridrace: --frames: '" + *opt.frames + "' is no folder\n");
            return UsageExit;
        }
        const std::string earlier = FrameFileIn(*opt.frames);
        if (!earlier.empty()) {
            WriteAll(STDERR_FILENO, "gridrace: --frames: '" + *opt.frames +
                                        "' holds frames already ('" + earlier +
                                        "'): give a folder without any\n");
            return UsageExit;
        }
    }

    std::shared_ptr<GraphicsAdapter> adapter;
    std::shared_ptr<MouseDevice> mouse;
    std::shared_ptr<KeyboardDevice> keyboard;
    std::function<void(const std::string&)> windowStatus;
    std::shared_ptr<WatchView> watch;
    std::shared_ptr<StepView> steps;
    std::vector<ScriptedStep> script;
    if (opt.headless) {
        // The window ends on these signals as on its close button; so does a run without one,
        // even while it waits for its mouse file.
        WatchEndSignals();
        adapter = std::make_unique<HeadlessAdapter>();
        steps = std::make_shared<EndOnSignalSteps>();
        if (opt.drive || opt.race) {
            // The script's steps as the keys that make them.
            std::string error;
            if (opt.movesFile && !ReadMovesScript(*opt.movesFile, script, error)) {
                WriteAll(STDERR_FILENO, "gridrace: " + error + "\n");
                return UsageExit;
            }
            std::vector<Word> keys;
            for (const ScriptedStep& step : script) {
                keys.push_back(KeyOf(step.command));
            }
            keyboard = std::make_shared<ScriptedKeyboard>(std::move(keys));
            mouse = std::make_shared<UntilKeysReadMouse>(*keyboard);
        } else if (opt.mouseFile) {
            std::vector<Word> states;
            std::string error;
            if (!ReadMouseScript(*opt.mouseFile, states, error)) {
                WriteAll(STDERR_FILENO, "gridrace: " + error + "\n");
                return UsageExit;
            }
            mouse = std::make_unique<ScriptedMouse>(std::move(states));
        } else {
            mouse = std::make_unique<TraceOnceMouse>(state.textFile);
        }
        mouse = std::make_shared<EndOnSignal>(std::move(mouse));
    } else if ((window = windowSought ? window : FindWindowModule(windowError)) != nullptr) {
        // One window shows the screen and brings the mouse and the keyboard.
        WindowParts parts = window->makeWindow("gridrace - " + trackTitle);
        adapter = std::move(parts.adapter);
        mouse = std::move(parts.mouse);
        keyboard = std::move(parts.keyboard);
        windowStatus = std::move(parts.status);
        watch = std::move(parts.watch);
        steps = std::move(parts.steps);
    } else {
        // Without the window's libraries graphics start-up fails as it does without a display;
        // the line tells why.
        if (!windowError.empty()) {
            WriteAll(STDERR_FILENO, "gridrace: " + windowError + "\n");
        }
        mouse = std::make_unique<NoMouse>();
    }

    GraphicsKernel kernel(adapter.get());
    // A watched run shows its frames in the window, writes them to files, or only says what they
    // show.
    if (opt.watch && opt.frames) {
        watch = std::make_shared<FrameFiles>(kernel, *opt.frames, [](const std::string& line) {
            WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
        });
    } else if (opt.watch && !watch) {
        watch = std::make_shared<UnseenView>();
    }
    if (watch) {
        watch->SetRate(opt.watch.value_or(DefaultWatchRate));
    }
    // A headless run ends on those signals between any two steps too: a scripted drive takes
    // all its keys and a watched run all its frames without a read of the buttons between.
    Platform platform{kernel, *mouse, keyboard ? *keyboard : NoKeys(),
                      opt.watch ? watch.get() : nullptr, opt.headless ? EndRequested : nullptr,
                      steps.get()};
    // Started without a terminal, the user sees neither line of a stop: they go into a message
    // box, which the program waits for. A failed graphics start-up has no display to show it on.
    auto showStop = [&](const ProgramHalt& halt, const std::string& hint) {
        if (messageBox && window != nullptr &&
            dynamic_cast<const GraphicsNotInitialised*>(&halt) == nullptr) {
            window->showMessage("gridrace", MessageText(halt.Output(), hint));
        }
    };
    ProgramOptions options;
    options.mapFile = track;
    options.shortest = opt.shortest;
    options.fit = opt.fit;
    options.drive = opt.drive;
    if (opt.race) {
        options.race = *opt.race;
        options.seed = opt.seed.value_or(1);
    }
    // Whose turn it is shows in the title only; the standings go to standard error.
    options.raceStatus = [&](const std::string& line) {
        if (windowStatus) {
            windowStatus(line);
        }
    };
    options.standing = [](const std::string& line) {
        WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
    };
    options.status = [&](const std::string& line) {
        WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
        if (windowStatus) {
            windowStatus(line);
        }
    };
    // A step of the script that the track refuses ends the program before anything is written,
    // as a command line that cannot be used does.
    options.beforeDrive = [&](const RaceState& s) {
        std::vector<DriveCommand> commands;
        for (const ScriptedStep& step : script) {
            commands.push_back(step.command);
        }
        const long refused = opt.race ? FirstRefusedRaceStep(s, *opt.race, options.seed, commands)
                                      : FirstRefusedCommand(s, commands);
        if (refused >= 0) {
            const ScriptedStep& step = script[static_cast<std::size_t>(refused)];
            const DriveAction action = step.command.action;
            WriteAll(STDERR_FILENO, "gridrace: moves file '" + *opt.movesFile + "' line " +
                                        std::to_string(step.line) + ": " +
                                        (action == DriveAction::Undo ? "a race has no undo"
                                         : action == DriveAction::Crash
                                             ? "no crash can happen there"
                                             : "that acceleration has no outcome there") +
                                        "\n");
            ::_exit(UsageExit);
        }
    };
    RunToEnd(state, platform, [&] { SaveScreenshot(opt, kernel); }, showStop, options);
}
