// The exact route as the program found it before its forward pass worked on bit sets: one state
// at a time, a 32-bit layer number per state, all of it allocated per call. The benchmarks
// measure the bit-set search against it.
#pragma once

#include <optional>

#include "search/exact_route.hpp"

namespace gridrace {

std::optional<ExactRoute> FindExactRouteByState(const RaceState& s);

}  // namespace gridrace
