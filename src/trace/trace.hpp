// The route trace: the mouse-driven walk back from the finish and the route file.
#pragma once

#include "driver/race_state.hpp"
#include "platform/platform.hpp"

namespace gridrace {

// Polls the mouse: the left button alone makes one trace step per poll, the right button alone
// returns.
void TraceLoop(RaceState& s, Platform& platform);

// One step back from the trace position (curRow, curCol).
void TraceStep(RaceState& s, Platform& platform);

// The forward pass from the start: writes the route file, paints the route, closes the file.
void WriteRoute(RaceState& s, Platform& platform);

}  // namespace gridrace
