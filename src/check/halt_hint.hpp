// Plain words for the stops that a track causes.
#pragma once

#include <string>

#include "platform/halt.hpp"

namespace gridrace {

// The likely cause of a stop that the track itself caused (the loader's and the measuring's
// range stops, a track without a start, the search reaching the first row or column, the
// no-route end), decided from the kind of stop and where it was raised. Empty for every other
// stop.
std::string TrackStopCause(const ProgramHalt& halt);

// One line for standard error after such a stop: the cause and a pointer to `gridrace --check`.
// Empty when the track did not cause the stop.
std::string TrackStopHint(const ProgramHalt& halt);

}  // namespace gridrace
