#include "app/cli.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/os_file.hpp"
#include "platform/process_signals.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

std::string UsageText() {
    return "Usage: gridrace [--shortest] [--watch[=RATE]] [--fit] [--message-box]\n"
           "       gridrace --drive [--message-box]\n"
           "       gridrace [--shortest] [--watch[=RATE]] [--fit] --headless [--mouse FILE]\n"
           "                [--screenshot OUT.png] [--frames DIR]\n"
           "       gridrace --drive --headless [--moves FILE] [--screenshot OUT.png]\n"
           "       gridrace --check [FILE]\n"
           "       gridrace --help | --version\n"
           "\n"
           "Reads the track mapa11.txt in the current directory, searches a route for the car,\n"
           "and lets the mouse trace it: the left button steps back from the finish, the right\n"
           "button ends. The traced route is painted red and written to vystup.out. When the\n"
           "search gives up, the exact shortest route is traced instead.\n"
           "\n"
           "  --shortest          trace the exact shortest route; the search does not run\n"
           "  --drive             drive the car yourself: click one of the marked cells that\n"
           "                      the next move can reach, or the car's own cell to crash, or\n"
           "                      press a key of the keypad (7 8 9 / 4 5 6 / 1 2 3: the\n"
           "                      acceleration as the key lies from 5, which crashes);\n"
           "                      Backspace or u undoes, g shows the exact route, r starts\n"
           "                      again. The route is written when the car lands on the\n"
           "                      finish; the whole track and a panel of figures are shown.\n"
           "  --moves FILE        the steps of a headless drive, one per line: dvx,dvy (each\n"
           "                      -1, 0 or 1, not both 0), crash or undo; when they are used\n"
           "                      up, the right button is pressed.\n"
           "  --fit               size the squares so that the whole track is on the screen,\n"
           "                      with a panel beside it that tells what is shown\n"
           "  --headless          draw on an in-memory screen instead of a window\n"
           "  --mouse FILE        button states for the headless mouse, one number per line\n"
           "                      (1 left, 2 right); afterwards the right button is pressed.\n"
           "                      Without it the left button is held until the route is written.\n"
           "  --screenshot FILE   write the screen as a PNG when the program ends\n"
           "  --watch[=RATE]      show how the route is found: a frame for every round of the\n"
           "                      search and every move count of the exact search, RATE\n"
           "                      frames a second (1 to 240, default 12); in the window + and -\n"
           "                      change the rate, space pauses, the right button ends\n"
           "\n"
           "In the window F11 switches full screen on and off, Esc or the close button ends.\n"
           "  --frames DIR        with --headless --watch: write every frame as a PNG,\n"
           "                      DIR/frame-0001.png upwards (DIR must exist and hold no\n"
           "                      frames yet)\n"
           "  --message-box       also show the message of a run-time error stop or of the\n"
           "                      no-route end in a message box (for runs without a terminal)\n"
           "  --check [FILE]      tell what is wrong with the track FILE (default mapa11.txt),\n"
           "                      how the program would end on it and the shortest route the\n"
           "                      move rules allow; opens no window and writes no file.\n"
           "                      Exit code 0 when the program would write a route, else 1.\n"
           "  --help              show this text\n"
           "  --version           show the version\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options opt;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<std::string>& into) -> bool {
            if (i + 1 >= args.size()) {
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--headless") {
            opt.headless = true;
        } else if (a == "--help" || a == "-h") {
            opt.help = true;
        } else if (a == "--version") {
            opt.version = true;
        } else if (a == "--shortest") {
            opt.shortest = true;
        } else if (a == "--mouse") {
            if (!value(opt.mouseFile)) {
                return fail("option --mouse needs a file name");
            }
        } else if (a == "--fit") {
            opt.fit = true;
        } else if (a == "--drive") {
            opt.drive = true;
        } else if (a == "--moves") {
            if (!value(opt.movesFile)) {
                return fail("option --moves needs a file name");
            }
        } else if (a == "--watch") {
            opt.watch = DefaultWatchRate;
        } else if (a.starts_with("--watch=")) {
            const std::string rate = a.substr(std::string_view("--watch=").size());
            int rateValue = 0;
            const char* const last = rate.data() + rate.size();
            const auto [end, ec] = std::from_chars(rate.data(), last, rateValue);
            if (rate.empty() || ec != std::errc() || end != last || rateValue < MinWatchRate ||
                rateValue > MaxWatchRate) {
                return fail("--watch takes a rate of 1 to 240 frames a second, not '" + rate + "'");
            }
            opt.watch = rateValue;
        } else if (a == "--frames") {
            if (!value(opt.frames)) {
                return fail("option --frames needs a folder name");
            }
        } else if (a == "--message-box") {
            opt.messageBox = true;
        } else if (a == "--check") {
            opt.check = DefaultCheckFile;
            if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
                opt.check = args[++i];
            }
        } else if (a == "--screenshot") {
            if (!value(opt.screenshot)) {
                return fail("option --screenshot needs a file name");
            }
        } else {
            return fail("unknown argument '" + a + "' (try --help)");
        }
    }
    if (opt.help || opt.version) {
        return ParseResult{opt, {}};
    }
    if (opt.check && (opt.headless || opt.shortest || opt.mouseFile || opt.screenshot ||
                      opt.messageBox || opt.drive || opt.movesFile || opt.watch || opt.frames ||
                      opt.fit)) {
        return fail("--check takes no other option");
    }
    if (opt.drive && opt.shortest) {
        return fail("--drive and --shortest cannot be used together");
    }
    if (opt.drive && opt.watch) {
        return fail("--watch cannot be used with --drive (a drive has no search to show)");
    }
    if (opt.movesFile && !opt.drive) {
        return fail("--moves needs --drive");
    }
    if (opt.drive && opt.mouseFile) {
        return fail("--mouse cannot be used with --drive (a headless drive takes --moves)");
    }
    if (opt.mouseFile && !opt.headless) {
        return fail("--mouse needs --headless");
    }
    if (opt.movesFile && !opt.headless) {
        return fail("--moves needs --headless");
    }
    if (opt.screenshot && !opt.headless) {
        return fail("--screenshot needs --headless");
    }
    if (opt.frames && !(opt.headless && opt.watch)) {
        return fail("--frames needs --headless and --watch");
    }
    if (opt.messageBox && opt.headless) {
        return fail("--message-box needs the window, not --headless");
    }
    return ParseResult{opt, {}};
}

namespace {

// Reads the script `path` line by line (LF or CR LF line ends, the CR taken off, blank lines
// skipped) and hands each line to `take` with its number; `take` returns false for a line it
// refuses, and the error is then "WHAT 'PATH' line N" and `refusal`. Bounded in time and memory
// whatever the file (/dev/zero, an endless pipe): a line longer than `longest` bytes with its CR
// is refused as soon as it gets that long, and a file past 10,000,000 lines or 64 MiB, more than
// any script needs, at its first byte beyond. When a signal has asked the run to end
// (EndRequested) while the file was waited for, the lines read so far are the script.
bool ReadScript(const std::string& path, const char* what, std::size_t longest,
                const char* refusal, const std::function<bool(int, const std::string&)>& take,
                std::string& error) {
    constexpr long kMostBytes = 64L << 20;
    constexpr int kMostLines = 10'000'000;
    const std::string named = std::string(what) + " '" + path + "'";
    // Through the platform's stream, which takes a name with any characters.
    std::FILE* in = OpenStream(path.c_str(), "rb");
    if (in == nullptr) {
        if (errno == EINTR && EndRequested()) {
            return true;
        }
        error = "cannot read " + named + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);
    std::string line;
    int lineNo = 1;
    long bytes = 0;
    auto refuse = [&](const std::string& why) {
        error = named + " line " + std::to_string(lineNo) + why;
        return false;
    };
    auto endLine = [&] {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool taken = line.empty() || take(lineNo, line);
        line.clear();
        return taken;
    };
    char block[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        for (std::size_t i = 0; i < n; ++i) {
            if (lineNo > kMostLines) {
                return refuse(": more than 10,000,000 lines, more than any script needs");
            }
            if (++bytes > kMostBytes) {
                return refuse(": the file goes on past 64 MiB, more than any script needs");
            }
            if (block[i] != '\n') {
                line += block[i];
                if (line.size() > longest) {
                    return refuse(refusal);
                }
                continue;
            }
            if (!endLine()) {
                return refuse(refusal);
            }
            ++lineNo;
        }
        if (n == sizeof block) {
            continue;
        }
        if (!std::ferror(in)) {
            break;
        }
        if (errno != EINTR) {
            error = "cannot read " + named;
            return false;
        }
        if (EndRequested()) {
            return true;
        }
        std::clearerr(in);
    }
    return endLine() || refuse(refusal);
}

}  // namespace

bool ReadMouseScript(const std::string& path, std::vector<Word>& states, std::string& error) {
    auto take = [&](int, const std::string& line) {
        bool digits = line.size() <= 5;
        for (char c : line) {
            digits = digits && c >= '0' && c <= '9';
        }
        const unsigned long value = digits ? std::stoul(line) : 0;
        if (!digits || value > 65535) {
            return false;
        }
        states.push_back(static_cast<Word>(value));
        return true;
    };
    // "65535" and a CR.
    return ReadScript(path, "mouse file", 6, ": expected a button state 0..65535", take, error);
}

bool ReadMovesScript(const std::string& path, std::vector<ScriptedStep>& steps,
                     std::string& error) {
    auto take = [&](int lineNo, const std::string& line) {
        DriveCommand command;
        if (!ParseDriveStep(line, command)) {
            return false;
        }
        steps.push_back(ScriptedStep{lineNo, command});
        return true;
    };
    // "-1,-1" or "crash" and a CR.
    return ReadScript(path, "moves file", 6,
                      ": expected dvx,dvy (each -1, 0 or 1, not both 0), crash or undo", take,
                      error);
}

}  // namespace gridrace
