// The exact route as the program found it before it expanded sparse layers state by state: every
// layer on bit sets, the pass back over every slot of the last layer. The benchmarks measure the
// program's search against it.
#pragma once

#include <optional>

#include "search/exact_route.hpp"

namespace gridrace {

std::optional<ExactRoute> FindExactRouteBitSet(const RaceState& s);

}  // namespace gridrace
