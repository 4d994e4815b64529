// gridrace --check: what is wrong with a track, where, and how the program would end on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/race_state.hpp"
#include "search/exact_route.hpp"
#include "search/search.hpp"

namespace gridrace {

enum class Severity { Error, Warning, Note };

// One finding at a position of the track file: line and column as an editor counts them (from
// 1; a line ends at CR LF, LF or CR), the column in bytes.
struct Diagnostic {
    int line;
    int column;
    Severity severity;
    std::string text;
};

// How a run of the program on the track would end.
enum class ProgramEnd {
    RouteWritten,      // the trace reaches the start and the route file gets the route
    TraceStandsStill,  // the search ends, but the trace stops short of the start
    NoRoute,           // "No route: the finish cannot be reached."
    Stop,              // a run-time error stop
};

struct CheckResult {
    std::vector<Diagnostic> diagnostics;  // in the order of their positions in the file
    ProgramEnd end = ProgramEnd::Stop;
    std::string stopOutput;   // Stop, NoRoute: what the program writes to stdout
    int exitCode = 0;         // the program's exit code (0 for a written route)
    std::string stopCause;    // Stop: the cause in plain words, when it is known
    std::vector<Move> route;  // RouteWritten: the moves the route file gets
    // RouteWritten: FinishExpanded when the route is the search's; else why the search gave up,
    // and the route is the exact one.
    SearchEnd searchEnd = SearchEnd::FinishExpanded;
    // Whether the track could be loaded with a start, so that the exact route was looked for;
    // then `shortest` holds its moves, or nothing when no route exists at all.
    bool searchedShortest = false;
    std::optional<std::vector<Move>> shortest;
};

// Reads the track at `path` with the program's own loader, searches it as the program would
// (headless, on a state of its own) and finds the exact route. Opens no window and
// writes no file.
CheckResult CheckTrack(const std::string& path);

// The diagnostics, "NAME:LINE:COLUMN: error|warning|note: text", one per line, then the summary.
std::string FormatCheck(const std::string& name, const CheckResult& result);

// The route as the route file has it, the moves separated by blanks: "1,1 1,2".
std::string FormatMoves(const std::vector<Move>& moves);

}  // namespace gridrace
