// Every allocation of a benchmark counted: linked into a benchmark, this replaces the global
// operators new and delete with ones that keep the bytes held now and the most held since the
// last reset. Each block carries its size in front of it.
#pragma once

#include <cstddef>

namespace gridrace::bench {

// The bytes allocated and not yet freed.
std::size_t HeldBytes();
// The most bytes held at any time since the last ResetPeak.
std::size_t PeakBytes();
// The peak starts again from what is held now.
void ResetPeak();

}  // namespace gridrace::bench
