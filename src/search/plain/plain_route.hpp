// The exact route found the plainest way: breadth first over the states one by one, with a
// number per state. Not part of the program: the tests, the benchmarks and the fuzz target hold
// FindExactRoute to it.
#pragma once

#include <optional>

#include "search/exact_route.hpp"

namespace gridrace {

class SearchObserver;

// The same route as FindExactRoute, or nothing when it finds none; tells `observer`, when one is
// given, what FindExactRoute tells it.
std::optional<ExactRoute> FindPlainExactRoute(const RaceState& s,
                                              SearchObserver* observer = nullptr);

}  // namespace gridrace
