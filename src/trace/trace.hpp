// The route trace: the mouse-driven walk back from the finish and the route file.
#pragma once

#include <cstddef>

#include "driver/race_state.hpp"
#include "platform/platform.hpp"
#include "search/exact_route.hpp"

namespace gridrace {

// The exact route as the trace follows it, instead of the velocities that the search stored.
struct ExactTrace {
    const ExactRoute& route;
    std::size_t at;  // moves from the start to the trace position: all of them at first
};

// Polls the mouse: the left button alone makes one trace step per poll, the right button alone
// returns. The steps follow `exact` when it is given, else the search's cells.
void TraceLoop(RaceState& s, Platform& platform, ExactTrace* exact = nullptr);

// One step back from the trace position (curRow, curCol).
void TraceStep(RaceState& s, Platform& platform);

// The forward pass from the start: writes the route file, paints the route, closes the file.
void WriteRoute(RaceState& s, Platform& platform);

// Writes one move to the route file: "vx,vy" and CR LF. A failed write stops the program with
// the file's error, at `location`.
void WriteMove(TextFile& file, int vx, int vy,
               const char* location = "WriteRoute (write route file)");

// One step back along the exact route, and its forward pass when the step reaches the route's
// beginning.
void ExactTraceStep(RaceState& s, Platform& platform, ExactTrace& exact);

}  // namespace gridrace
