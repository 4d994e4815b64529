/*
 * Turns the program's arguments into an Options value and reads the two kinds of script that feed
 * a headless run. Parsing has two stages: a loop over the arguments fills Options, then a row of
 * checks decides which options may stand together. The first failure in either stage ends the
 * parse with a message in place of options. Both script readers share one bounded line reader and
 * give it a callback that judges a line and appends to the caller's vector. Nothing here prints or
 * ends the process; the caller does that with the text it gets back.
 */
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

// The limits and defaults in this text are written out by hand, not built from the constants the
// parser uses. A change of DefaultWatchRate, MinWatchRate, MaxWatchRate or DefaultCheckFile, or of
// the seed that main falls back on, has to be made here as well.
std::string UsageText() {
    // Within 80 columns; each group is a paragraph of its own, so that options join their group.
    return "Usage: gridrace [OPTIONS] [TRACK]\n"
           "       gridrace --example [NAME] [OPTIONS]\n"
           "       gridrace --check [TRACK]\n"
           "\n"
           "Reads the race track TRACK (mapa11.txt in the current folder when none is\n"
           "named), draws it, searches a route for the car and lets the mouse trace it:\n"
           "hold the left button to step back from the finish, press the right button to\n"
           "end. The route is painted red and written to vystup.out in the current folder.\n"
           "When the search gives up, the exact shortest route is traced instead.\n"
           "\n"
           "Running:\n"
           "  TRACK               the track file to read in place of mapa11.txt\n"
           "  --example NAME      run the track of the installed example NAME; without a\n"
           "                      NAME, list the examples\n"
           "  --shortest          trace the exact shortest route; the search does not run\n"
           "  -h, --help          show this text\n"
           "  --version           show the version\n"
           "\n"
           "Driving and racing:\n"
           "  --drive             drive the car yourself: click one of the marked cells\n"
           "                      that the next move can reach, or a crash mark or the\n"
           "                      car's own cell to crash, or press a key of the keypad\n"
           "                      (7 8 9 / 4 5 6 / 1 2 3: the acceleration as the key\n"
           "                      lies from 5, which crashes); Backspace or u undoes, g\n"
           "                      shows the exact route, r starts again. The route is\n"
           "                      written when the car lands on the finish. The whole\n"
           "                      track is shown, and a panel beside it tells the figures.\n"
           "  --race DRIVERS      race 1 to 4 cars, one step each in turn; DRIVERS is a\n"
           "                      comma-separated list of you (at this mouse and keyboard,\n"
           "                      as in --drive without undo, ghost and r; more than once\n"
           "                      for people taking turns), exact, good or novice (the\n"
           "                      computer, best to worst). A move onto another car is a\n"
           "                      crash. The standings go to standard error, the first\n"
           "                      you car's route to vystup.out.\n"
           "  --seed N            seeds the computers' choices in a race (0 to\n"
           "                      18446744073709551615, default 1)\n"
           "  --moves FILE        with --headless: the steps of a drive, one a line:\n"
           "                      dvx,dvy (each -1, 0 or 1, not both 0), crash or undo;\n"
           "                      when they are used up, the right button is pressed. In\n"
           "                      a race, the people's steps in turn order (no undo);\n"
           "                      without it the computers race alone.\n"
           "\n"
           "Watching:\n"
           "  --watch[=RATE]      show how the route is found: a frame for every round of\n"
           "                      the search and every move count of the exact search,\n"
           "                      RATE frames a second (1 to 240, default 12); in the\n"
           "                      window + and - change the rate, space pauses, the right\n"
           "                      button ends\n"
           "  --frames DIR        with --headless --watch: write every frame as a PNG,\n"
           "                      DIR/frame-0001.png upwards (DIR must exist and hold no\n"
           "                      frames yet)\n"
           "\n"
           "Checking:\n"
           "  --check [FILE]      tell what is wrong with the track FILE (or TRACK, or\n"
           "                      mapa11.txt), how the program would end on it and the\n"
           "                      shortest route the move rules allow; opens no window\n"
           "                      and writes no file\n"
           "\n"
           "Output and windows:\n"
           "  --fit               size the squares so that the whole track is on the\n"
           "                      screen, with a panel beside it that tells what is shown\n"
           "                      (always so in a drive and a race)\n"
           "  --headless          draw on an in-memory screen instead of a window\n"
           "  --mouse FILE        with --headless: the button states, one number a line\n"
           "                      (1 left, 2 right); then the right button is pressed.\n"
           "                      Without it the left button is held until the route is\n"
           "                      written.\n"
           "  --screenshot FILE   with --headless: write the screen as a PNG at the end\n"
           "  --message-box       also show the message of a stop or of the no-route end\n"
           "                      in a message box (for runs without a terminal)\n"
           "In the window F11 switches full screen on and off; Esc or the close button\n"
           "ends, as the right button does.\n"
           "\n"
           "Examples:\n"
           "  gridrace --example twist --drive   drive the example track twist yourself\n"
           "  gridrace mytrack.txt --watch       watch the search on a track of your own\n"
           "  gridrace --check mytrack.txt       find out what is wrong with a track\n"
           "  gridrace --example twist --race you,exact   race the computer\n"
           "\n"
           "Exit codes:\n"
           "  0    normal end: the right button, or the window closed\n"
           "  1    no window could be opened (no display)\n"
           "  2    no track file (run-time error 002)\n"
           "  3    no route exists: the finish cannot be reached\n"
           "  64   the command line cannot be used\n"
           "  201  the track does not fit the grid or has no start\n"
           "  NNN  another run-time error stop, \"Runtime error NNN at ...\"\n"
           "  With --check: 0 when the program would write a route, 1 when it would not.\n"
           "\n"
           "See gridrace(1) for the whole manual.\n";
}

// Options may come in any order, because combinations are judged only after the last argument. A
// file option such as --mouse given twice keeps the later value, while a second track is refused.
// Files are only named here, not opened.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options opt;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    bool optionsEnd = false;  // after "--" every argument is a track
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty argument both count as track names. After "--" a name may begin
        // with a dash: `-- -t.txt` sets the track to -t.txt.
        if (optionsEnd || !a.starts_with("-") || a == "-") {
            if (opt.track) {
                return fail("one track only, not '" + *opt.track + "' and '" + a + "'");
            }
            opt.track = a;
            continue;
        }
        // Takes the next argument as the option's value and moves `i` past it, so that the loop
        // does not read it a second time. The argument is taken whatever it looks like: `--mouse
        // --fit` names a file called --fit. When the option stands last, `into` and `i` stay as
        // they are.
        auto value = [&](std::optional<std::string>& into) -> bool {
            if (i + 1 >= args.size()) {
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--") {
            optionsEnd = true;
        } else if (a == "--headless") {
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
        } else if (a == "--race") {
            std::optional<std::string> list;
            if (!value(list)) {
                return fail("option --race needs a list of drivers (you, exact, good, novice)");
            }
            std::vector<RaceDriver> drivers;
            std::string error;
            if (!ParseRaceDrivers(*list, drivers, error)) {
                return fail(error);
            }
            opt.race = std::move(drivers);
        } else if (a == "--seed") {
            std::optional<std::string> seed;
            if (!value(seed)) {
                return fail("option --seed needs a number");
            }
            std::uint64_t seedValue = 0;
            const char* const last = seed->data() + seed->size();
            // from_chars accepts no leading space or plus sign, stops at the first character that
            // is no digit and reports overflow in `ec`. Hence the test of `end`: "12x" stops at
            // the x and is refused. 18446744073709551616, one past the largest 64-bit value, is
            // refused through `ec`.
            const auto [end, ec] = std::from_chars(seed->data(), last, seedValue);
            if (seed->empty() || ec != std::errc() || end != last) {
                return fail("--seed takes a number from 0 to 18446744073709551615, not '" + *seed +
                            "'");
            }
            opt.seed = seedValue;
        } else if (a == "--moves") {
            if (!value(opt.movesFile)) {
                return fail("option --moves needs a file name");
            }
        } else if (a == "--watch") {
            // A rate can be attached with "=" only. In `--watch 24` the 24 is left to the next
            // turn of the loop, which takes it as the track.
            opt.watch = DefaultWatchRate;
        } else if (a.starts_with("--watch=")) {
            const std::string rate = a.substr(std::string_view("--watch=").size());
            int rateValue = 0;
            const char* const last = rate.data() + rate.size();
            const auto [end, ec] = std::from_chars(rate.data(), last, rateValue);
            // A negative number parses well as an int, so it is the range test that refuses
            // --watch=-5. The test of `end` refuses a fraction: "12.5" stops at the point.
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
            // The default is stored first, so that a bare --check still counts as given.
            // checkFileGiven keeps the two cases apart, which the name alone could not do when the
            // user types mapa11.txt.
            opt.check = DefaultCheckFile;
            // The file is optional, so unlike `value` this leaves an argument with a leading dash
            // alone. In `--check -- -t.txt` nothing is taken here; -t.txt becomes the track, and
            // main checks that one.
            if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
                opt.check = args[++i];
                opt.checkFileGiven = true;
            }
        } else if (a == "--example") {
            opt.example = "";
            // The name is optional in the same way: `--example twist --drive` takes twist,
            // `--example --drive` takes nothing. The empty string still counts as a value, so the
            // tests of `opt.example` below hold for a bare --example too.
            if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
                opt.example = args[++i];
            }
        } else if (a == "--screenshot") {
            if (!value(opt.screenshot)) {
                return fail("option --screenshot needs a file name");
            }
        } else {
            return fail("unknown argument '" + a + "' (try --help)");
        }
    }
    // Help and version skip the combination checks, so `--help --seed 5` shows the help. An
    // argument that the loop itself refuses has already failed by then, with or without --help.
    if (opt.help || opt.version) {
        return ParseResult{opt, {}};
    }
    if (opt.track && opt.example) {
        return fail("a track and --example cannot be used together");
    }
    // The track to check may be named as for a run, once.
    if (opt.check && opt.checkFileGiven && (opt.track || opt.example)) {
        return fail("--check takes one track");
    }
    // For the optional members this asks whether a value is present, not what it is, so `--seed 0`
    // counts as given. A new option has to join this list if --check cannot honour it: main
    // returns from the check before it looks at the others, and the option would be dropped
    // without a word.
    if (opt.check && (opt.headless || opt.shortest || opt.mouseFile || opt.screenshot ||
                      opt.messageBox || opt.drive || opt.movesFile || opt.watch || opt.frames ||
                      opt.fit || opt.race || opt.seed)) {
        return fail("--check takes no other option");
    }
    if (opt.race && (opt.drive || opt.shortest || opt.watch || opt.mouseFile)) {
        // Names the first conflict in the order drive, shortest, watch; the last arm stands for
        // --mouse, the one condition left. An option added to the test above needs an arm of its
        // own, or the message would blame --mouse.
        return fail(std::string("--race cannot be used with ") +
                    (opt.drive      ? "--drive"
                     : opt.shortest ? "--shortest"
                     : opt.watch    ? "--watch"
                                    : "--mouse (a headless race takes --moves)"));
    }
    if (opt.seed && !opt.race) {
        return fail("--seed needs --race");
    }
    if (opt.drive && opt.shortest) {
        return fail("--drive and --shortest cannot be used together");
    }
    if (opt.drive && opt.watch) {
        return fail("--watch cannot be used with --drive (a drive has no search to show)");
    }
    if (opt.movesFile && !opt.drive && !opt.race) {
        return fail("--moves needs --drive or --race");
    }
    // Stands before the test for --headless on purpose of the message: with `--drive --mouse f`,
    // asking for --headless first would only lead the user to a second refusal.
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
    // --watch has already been refused beside --drive and --race, so requiring it here keeps
    // --frames out of both as well.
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
    // 64 * 2^20 is 67,108,864 bytes, line ends included. With lines of up to 6 bytes and an LF,
    // 10,000,000 lines could take 70,000,000 bytes, so either limit can be the first to be met.
    constexpr long kMostBytes = 64L << 20;
    constexpr int kMostLines = 10'000'000;
    const std::string named = std::string(what) + " '" + path + "'";
    // Through the platform's stream, which takes a name with any characters.
    std::FILE* in = OpenStream(path.c_str(), "rb");
    if (in == nullptr) {
        // Opening can wait, as on a named pipe that has no writer yet. When a signal to end breaks
        // that wait, no line has been read, and the script is empty rather than in error.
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
    // Returns false so that a caller can write `return refuse(...)`. The number is read at the
    // moment of the call, so it is that of the line being read.
    auto refuse = [&](const std::string& why) {
        error = named + " line " + std::to_string(lineNo) + why;
        return false;
    };
    // Takes off one CR at most, so a line of a single CR is blank. Blank lines skip `take` but are
    // still counted by the loop below, which keeps the numbers in messages equal to those in an
    // editor.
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
            // Tested when a byte arrives, not when a line ends. A file of exactly 10,000,000 ended
            // lines passes: lineNo is then 10,000,001, but no byte follows it.
            if (lineNo > kMostLines) {
                return refuse(": more than 10,000,000 lines, more than any script needs");
            }
            if (++bytes > kMostBytes) {
                return refuse(": the file goes on past 64 MiB, more than any script needs");
            }
            if (block[i] != '\n') {
                line += block[i];
                // Tested after each byte, so `line` holds at most one byte more than `longest`,
                // even when the input has no line end at all.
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
        // A full block needs no look at the stream's state. A short one means the end or an error,
        // and ferror tells which.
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
        // The bytes of the short read have gone through the loop already, and an unfinished last
        // line may still be in `line`. It is dropped here, since it could be half of what was
        // meant.
        if (EndRequested()) {
            return true;
        }
        // The error flag stays set until it is cleared; left alone, it would make the short read
        // at the real end look like a failure. `line` and lineNo carry over, so a line that the
        // signal cut in two is still read whole.
        std::clearerr(in);
    }
    // The last line need not end in LF. After a final LF `line` is empty and accepted, and an
    // empty file gives success with no lines.
    return endLine() || refuse(refusal);
}

}  // namespace

// States read before a refused line stay in `states`, so the caller has to go by the return value.
bool ReadMouseScript(const std::string& path, std::vector<Word>& states, std::string& error) {
    auto take = [&](int, const std::string& line) {
        // The cap of five characters keeps stoul within range: 99999 is the most it can be given.
        // It also gets at least one digit, as ReadScript passes on no blank line. Signs and spaces
        // fail the digit test, and 65536 to 99999 fail the test of the value.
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
