// gridrace in a web page: the program on the page's canvas and pointer, --shortest, --check,
// --drive, --race, and the way the run ends. The page makes one instance of the program per run
// and hands it the track as mapa11.txt in its in-memory file system; standard output, standard
// error, the exit code and vystup.out go back to the page.
#include <unistd.h>

#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/program_end.hpp"
#include "platform/web/web_screen.hpp"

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
    };
    options.raceStatus = options.status;
    options.standing = options.status;
    RunToEnd(state, platform, [] { screen.ShowFinal(); }, nullptr, options);
}
