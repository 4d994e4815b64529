// gridrace: command line, adapter choice, and the way the process ends.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.hpp"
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
        return EndRequested() ? MouseReading{RightButton, 0, 0} : mouse_->Read();
    }

private:
    std::shared_ptr<MouseDevice> mouse_;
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
    const Options& opt = *parsed.options;
    if (opt.help) {
        WriteAll(STDOUT_FILENO, UsageText());
        return 0;
    }
    if (opt.version) {
        WriteAll(STDOUT_FILENO, std::string("gridrace ") + GRIDRACE_VERSION + "\n");
        return 0;
    }
    if (opt.check) {
        return RunCheck(*opt.check);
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
    const WindowModule* window = nullptr;
    std::string windowError;
    std::vector<ScriptedStep> steps;
    if (opt.headless) {
        // The window ends on these signals as on its close button; so does a run without one,
        // even while it waits for its mouse file.
        WatchEndSignals();
        adapter = std::make_unique<HeadlessAdapter>();
        if (opt.drive) {
            // The script's steps as the keys that make them.
            std::string error;
            if (opt.movesFile && !ReadMovesScript(*opt.movesFile, steps, error)) {
                WriteAll(STDERR_FILENO, "gridrace: " + error + "\n");
                return UsageExit;
            }
            std::vector<Word> keys;
            for (const ScriptedStep& step : steps) {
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
    } else if ((window = FindWindowModule(windowError)) != nullptr) {
        // One window shows the screen and brings the mouse and the keyboard.
        WindowParts parts = window->makeWindow(std::string("gridrace - ") + MapFileName);
        adapter = std::move(parts.adapter);
        mouse = std::move(parts.mouse);
        keyboard = std::move(parts.keyboard);
        windowStatus = std::move(parts.status);
        watch = std::move(parts.watch);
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
                      opt.watch ? watch.get() : nullptr, opt.headless ? EndRequested : nullptr};
    // Started without a terminal, the user sees neither line of a stop: they go into a message
    // box, which the program waits for. So they do in a console made for the program alone, which
    // goes with it. A failed graphics start-up has no display to show it on.
    const bool messageBox = opt.messageBox || HasOwnConsole();
    auto showStop = [&](const ProgramHalt& halt, const std::string& hint) {
        if (messageBox && window != nullptr &&
            dynamic_cast<const GraphicsNotInitialised*>(&halt) == nullptr) {
            window->showMessage("gridrace", MessageText(halt.Output(), hint));
        }
    };
    ProgramOptions options;
    options.shortest = opt.shortest;
    options.fit = opt.fit;
    options.drive = opt.drive;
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
        for (const ScriptedStep& step : steps) {
            commands.push_back(step.command);
        }
        const long refused = FirstRefusedCommand(s, commands);
        if (refused >= 0) {
            const ScriptedStep& step = steps[static_cast<std::size_t>(refused)];
            WriteAll(STDERR_FILENO, "gridrace: moves file '" + *opt.movesFile + "' line " +
                                        std::to_string(step.line) + ": " +
                                        (step.command.action == DriveAction::Crash
                                             ? "no crash can happen there"
                                             : "that acceleration has no outcome there") +
                                        "\n");
            ::_exit(UsageExit);
        }
    };
    RunToEnd(state, platform, [&] { SaveScreenshot(opt, kernel); }, showStop, options);
}
