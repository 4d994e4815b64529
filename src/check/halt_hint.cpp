/*
 * Turns a stop into a plain cause by looking first at its type, then at its error code, then at
 * the start of its location text. TrackStopHint wraps a cause in one line for the user. An empty
 * string means in both functions that the track is not blamed. The wording here is tied to the
 * location texts that the stops carry: if one of those changes, its hint is lost.
 */
#include "check/halt_hint.hpp"

#include <string_view>

namespace gridrace {

namespace {

// Compares the beginning only, so whatever follows the prefix in the location does not matter.
bool RaisedIn(const RunTimeError& error, std::string_view where) {
    return std::string_view(error.Location()).starts_with(where);
}

}  // namespace

std::string TrackStopCause(const ProgramHalt& halt) {
    if (dynamic_cast<const NoRouteHalt*>(&halt) != nullptr) {
        return "no sequence of moves from the start lands on a finish cell 'C' of the track";
    }
    const auto* error = dynamic_cast<const RunTimeError*>(&halt);
    if (error == nullptr) {
        return {};
    }
    // This has to come before the filter below, which returns empty for every code except
    // RangeError.
    if (error->Code() == OverflowError && RaisedIn(*error, "DrawCell")) {
        // Only one column makes squares big enough (481 pixels) to overflow, from row 69 on.
        return "the track is one column wide and too long to draw";
    }
    if (error->Code() != RangeError) {
        return {};
    }
    // Each of these procedures raises a range stop only through a track that does not fit.
    if (RaisedIn(*error, "LoadMap")) {
        return "a line of the track is longer than 101 characters or the track has more than "
               "101 lines (a file with LF line ends reads as one long line)";
    }
    if (RaisedIn(*error, "MeasureMap (row")) {
        return "the track has 101 lines; at most 100 fit";
    }
    if (RaisedIn(*error, "MeasureMap (column")) {
        return "the first or the last line of the track has 101 characters; at most 100 fit";
    }
    if (RaisedIn(*error, "main program (start cell")) {
        return "the track has no start 'S'";
    }
    if (RaisedIn(*error, "HasOpenNeighbour")) {
        return "the search reached a cell on the track's first row or first column (an 'S' or "
               "open track there)";
    }
    return {};
}

std::string TrackStopHint(const ProgramHalt& halt) {
    std::string cause = TrackStopCause(halt);
    if (cause.empty()) {
        return {};
    }
    return "gridrace: likely cause: " + cause + "; run 'gridrace --check' for details\n";
}

}  // namespace gridrace
