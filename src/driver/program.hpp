// The main sequence of the program.
#pragma once

#include "driver/race_state.hpp"
#include "platform/platform.hpp"

namespace gridrace {

// File names and the graphics driver directory, fixed.
inline constexpr const char* MapFileName = "mapa11.txt";
inline constexpr const char* RouteFileName = "vystup.out";
inline constexpr const char* DriverDirectory = "c:\\26\\bgi";

// Seeds the start cell at `finish` (equal to `start` then) for the search.
void SeedStart(RaceState& s);

// Runs the whole program on `s`, which must be zero: start graphics, load, measure and draw the
// map, search, trace with the mouse until the right button, leave graphics. Returns on the normal
// end; every other end is a ProgramHalt thrown out of it.
void RunProgram(RaceState& s, Platform& platform);

}  // namespace gridrace
