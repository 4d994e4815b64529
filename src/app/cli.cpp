#include "app/cli.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/process_signals.hpp"

namespace gridrace {

std::string UsageText() {
    return "Usage: gridrace [--shortest | --drive] [--message-box]\n"
           "       gridrace [--shortest] --headless [--mouse FILE] [--screenshot OUT.png]\n"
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
           "                      Backspace or u undoes, g shows the exact route. The route is\n"
           "                      written when the car lands on the finish.\n"
           "  --moves FILE        the steps of a headless drive, one per line: dvx,dvy (each\n"
           "                      -1, 0 or 1), crash or undo; when they are used up, the\n"
           "                      right button is pressed.\n"
           "  --headless          draw on an in-memory screen instead of a window\n"
           "  --mouse FILE        button states for the headless mouse, one number per line\n"
           "                      (1 left, 2 right); afterwards the right button is pressed.\n"
           "                      Without it the left button is held until the route is written.\n"
           "  --screenshot FILE   write the screen as a PNG when the program ends\n"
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
        } else if (a == "--drive") {
            opt.drive = true;
        } else if (a == "--moves") {
            if (!value(opt.movesFile)) {
                return fail("option --moves needs a file name");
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
                      opt.messageBox || opt.drive || opt.movesFile)) {
        return fail("--check takes no other option");
    }
    if (opt.drive && opt.shortest) {
        return fail("--drive and --shortest cannot be used together");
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
    if (opt.messageBox && opt.headless) {
        return fail("--message-box needs the window, not --headless");
    }
    return ParseResult{opt, {}};
}

bool ReadMouseScript(const std::string& path, std::vector<Word>& states, std::string& error) {
    // More than any script needs; a file past either is refused, so that reading it stays
    // bounded in time and memory (/dev/zero, an endless pipe).
    constexpr long kMostBytes = 64L << 20;
    constexpr long kMostLines = 10'000'000;
    constexpr std::size_t kLongestLine = 6;  // "65535" and a CR
    auto bad = [&](long lineNo) {
        error = "mouse file '" + path + "' line " + std::to_string(lineNo) +
                ": expected a button state 0..65535";
        return false;
    };
    // A signal that asks the run to end may interrupt the wait for a named pipe: the lines read
    // so far are enough, since every read of the buttons then reports the right button.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        if (errno == EINTR && EndRequested()) {
            return true;
        }
        error = "cannot read mouse file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);
    std::string line;
    long lineNo = 1, bytes = 0;
    auto endLine = [&]() {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            return true;
        }
        bool digits = line.size() <= 5;
        for (char c : line) {
            digits = digits && c >= '0' && c <= '9';
        }
        const unsigned long value = digits ? std::stoul(line) : 0;
        if (!digits || value > 65535) {
            return false;
        }
        states.push_back(static_cast<Word>(value));
        line.clear();
        return true;
    };
    char block[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        for (std::size_t i = 0; i < n; ++i) {
            if (++bytes > kMostBytes || lineNo > kMostLines) {
                error = "mouse file '" + path + "' line " + std::to_string(lineNo) +
                        (lineNo > kMostLines
                             ? ": more than 10,000,000 lines, more than any script needs"
                             : ": the file goes on past 64 MiB, more than any script needs");
                return false;
            }
            if (block[i] != '\n') {
                line += block[i];
                if (line.size() > kLongestLine) {
                    return bad(lineNo);
                }
                continue;
            }
            if (!endLine()) {
                return bad(lineNo);
            }
            ++lineNo;
        }
        if (n == sizeof block) {
            continue;
        }
        if (std::ferror(in)) {
            if (errno == EINTR && EndRequested()) {
                return true;
            }
            if (errno == EINTR) {
                std::clearerr(in);
                continue;
            }
            error = "cannot read mouse file '" + path + "'";
            return false;
        }
        break;
    }
    return endLine() || bad(lineNo);
}

bool ReadMovesScript(const std::string& path, std::vector<ScriptedStep>& steps,
                     std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read moves file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        DriveCommand command;
        if (!ParseDriveStep(line, command)) {
            error = "moves file '" + path + "' line " + std::to_string(lineNo) +
                    ": expected dvx,dvy (each -1, 0 or 1, not both 0), crash or undo";
            return false;
        }
        steps.push_back(ScriptedStep{lineNo, command});
    }
    if (in.bad()) {
        error = "cannot read moves file '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace gridrace
