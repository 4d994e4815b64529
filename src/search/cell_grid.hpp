// What the route search remembers: a record per grid position and the log of crashes.
#pragma once

#include <cstdint>

#include "map/map_grid.hpp"
#include "platform/checks.hpp"

namespace gridrace {

// Bound of each velocity component: -5..5.
inline constexpr Int16 MaxSpeed = 5;
// Number of crash-log entries: at most this many cells can crash in one search.
inline constexpr Int16 CrashLogCapacity = 1000;

struct Cell {
    std::int8_t vx;     // row component of the velocity the cell was first reached with
    std::int8_t vy;     // column component of it
    std::uint8_t step;  // 0 unreached; the start has 1, a successor its predecessor's + 1
    bool crashed;       // a move out of this cell has ended on a wall
};

using CellGrid = RangeGrid<Cell, 1, GridLimit>;

// The first crash of a cell. Its velocity is the one the cell arrived with ((0, 0) for the start),
// which the crash reset wipes out and the route trace puts back from here.
struct CrashEntry {
    Int16 vx;  // velocity the crashing cell held before the crash
    Int16 vy;
    Int16 row;  // the cell the move was made from
    Int16 col;
};

// Filled from entry 1 on, one entry per crashed cell in the order of their first crashes; an
// unwritten entry is zero and matches no cell.
using CrashLog = RangeArray<CrashEntry, 1, CrashLogCapacity>;

}  // namespace gridrace
