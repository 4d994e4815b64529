// Runs gridrace --check in process on arbitrary bytes as the track, then the program itself on
// the same bytes, headless, and holds the check to what the program does.
//
// Input: the track file's bytes.
//
// Every run must end with the check's findings and a summary (exit code 0 or 1), and the check
// must agree with the program. Anything else aborts, so that the fuzzer keeps the input:
// - the findings: each at a line and column of the file (line 1 to the file's last line, column
//   from 1), in the order of their positions, each with a text; then at least one summary line;
//   and the whole text at most 64 KiB, whatever the bytes;
// - the check writes no file;
// - a route written: the program's route file holds the same moves, and the program traced the
//   search's route exactly when the check says the search found it; the exact route exists, is
//   no longer, and is the route when the search gave up;
// - the trace standing still: the program's trace stands still too and its route file stays
//   empty;
// - the no-route end, a run-time error stop: the program ends the same way, with the same
//   output and exit code.
// - the exact route's search on the map the program loaded: the same route as the plain
//   breadth-first search's, or none when that finds none.
// The program's headless mouse holds the left button until the route file is closed or the
// trace stands still, then presses the right button. A watchdog aborts a run that takes more
// than 20 s.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "check/track_check.hpp"
#include "driver/program.hpp"
#include "fuzz_support.hpp"
#include "platform/halt.hpp"
#include "platform/headless_mouse.hpp"
#include "search/plain/plain_route.hpp"

namespace {

using namespace gridrace;
using fuzz::Finding;

// Lines of the file as an editor counts them: a line ends at CR LF, LF or CR.
int FileLines(const std::string& bytes) {
    int lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool crlf = bytes[i] == CR && i + 1 < bytes.size() && bytes[i + 1] == LF;
        lines += !crlf && (bytes[i] == LF || bytes[i] == CR) ? 1 : 0;
    }
    return lines;
}

void CheckFindings(const CheckResult& r, const std::string& track) {
    const int lines = FileLines(track);
    for (std::size_t i = 0; i < r.diagnostics.size(); ++i) {
        const Diagnostic& d = r.diagnostics[i];
        const std::string at = "finding " + std::to_string(i + 1) + " (" + d.text + ")";
        if (d.line < 1 || d.line > lines || d.column < 1) {
            Finding(at + " at line " + std::to_string(d.line) + ", column " +
                    std::to_string(d.column) + " of a file of " + std::to_string(lines) +
                    " lines");
        }
        if (d.text.empty()) {
            Finding(at + " without a text");
        }
        if (i > 0) {
            const Diagnostic& p = r.diagnostics[i - 1];
            if (p.line > d.line || (p.line == d.line && p.column > d.column)) {
                Finding(at + " out of order");
            }
        }
    }
    // The summary lines come last.
    std::string text = FormatCheck(MapFileName, r);
    constexpr std::size_t kOutputBound = 64 * 1024;
    if (text.size() > kOutputBound) {
        Finding("the check's text has " + std::to_string(text.size()) + " bytes, more than " +
                std::to_string(kOutputBound));
    }
    if (text.empty() || text.back() != '\n') {
        Finding("the check's text does not end with a line end");
    }
    text.pop_back();
    const std::string lastLine = text.substr(text.rfind('\n') + 1);  // npos + 1 is 0
    if (lastLine.rfind(std::string(MapFileName) + ": ", 0) != 0) {
        Finding("no summary line at the end");
    }
}

// The route file's bytes for these moves.
std::string RouteFile(const std::vector<Move>& moves) {
    std::string out;
    for (const Move& m : moves) {
        out += std::to_string(m.vx) + "," + std::to_string(m.vy) + "\r\n";
    }
    return out;
}

enum class End { Normal, NoRoute, Stop };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = fuzz::WorkDir();
    static fuzz::Watchdog watchdog;
    const std::string track(reinterpret_cast<const char*>(data), size);
    fuzz::InFolder in(dir);
    fuzz::WriteWholeFile(MapFileName, data, size);
    std::remove(RouteFileName);

    watchdog.Start();
    const CheckResult r = CheckTrack(MapFileName);
    watchdog.Stop();
    CheckFindings(r, track);
    std::string route;
    if (fuzz::ReadWholeFile(RouteFileName, route)) {
        Finding("the check wrote a route file");
    }

    auto state = std::make_unique<RaceState>();
    HeadlessAdapter adapter;
    GraphicsKernel kernel(&adapter);
    TraceOnceMouse mouse(state->textFile, state->curRow, state->curCol);
    Platform platform{kernel, mouse};
    End end = End::Normal;
    TracedRoute traced = TracedRoute::Search;
    std::string output;
    int exitCode = 0;
    watchdog.Start();
    try {
        traced = RunProgram(*state, platform);
    } catch (const RunTimeError& e) {
        end = End::Stop;
        output = e.Output();
        exitCode = e.ExitCode();
    } catch (const NoRouteHalt& h) {
        end = End::NoRoute;
        output = h.Output();
        exitCode = h.ExitCode();
    }
    watchdog.Stop();
    fuzz::ReadWholeFile(RouteFileName, route);

    switch (r.end) {
        case ProgramEnd::RouteWritten:
            if (end != End::Normal || route.empty()) {
                Finding("the check tells of a route, the program writes none");
            }
            if (route != RouteFile(r.route)) {
                Finding("the check's route is not the one the program writes");
            }
            if ((traced == TracedRoute::Search) != (r.searchEnd == SearchEnd::FinishExpanded)) {
                Finding("the check and the program disagree on whether the search found the route");
            }
            if (!r.shortest || r.shortest->size() > r.route.size()) {
                Finding("the exact route is missing or longer than the program's");
            }
            if (traced != TracedRoute::Search && FormatMoves(*r.shortest) != FormatMoves(r.route)) {
                Finding("the search gave up, but the route is not the exact one");
            }
            break;
        case ProgramEnd::TraceStandsStill:
            if (end != End::Normal || !mouse.StoodStill() || !route.empty()) {
                Finding("the check's trace stands still, the program's does not");
            }
            break;
        case ProgramEnd::NoRoute:
            if (end != End::NoRoute) {
                Finding("the check tells of the no-route end, the program ends otherwise");
            }
            break;
        case ProgramEnd::Stop:
            if (end != End::Stop || output != r.stopOutput) {
                Finding("the check tells of the stop \"" + r.stopOutput +
                        "\", the program ends with \"" + output + "\"");
            }
            break;
    }
    // The map, its size and start stay as the program loaded them, however the run ended.
    watchdog.Start();
    const std::optional<ExactRoute> exact = FindExactRoute(*state);
    const std::optional<ExactRoute> plain = FindPlainExactRoute(*state);
    watchdog.Stop();
    if (exact.has_value() != plain.has_value() ||
        (exact && (FormatMoves(exact->moves) != FormatMoves(plain->moves) ||
                   exact->cells.size() != plain->cells.size()))) {
        Finding("the exact route \"" + (exact ? FormatMoves(exact->moves) : "none") +
                "\" is not the plain search's \"" + (plain ? FormatMoves(plain->moves) : "none") +
                "\"");
    }
    if (exitCode != r.exitCode) {
        Finding("the check tells of exit code " + std::to_string(r.exitCode) +
                ", the program ends with " + std::to_string(exitCode));
    }
    return 0;
}
