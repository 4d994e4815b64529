// What the route search remembers: a record per grid position and the log of crashes.
#pragma once

#include <cstdint>

#include "map/map_grid.hpp"
#include "platform/checks.hpp"

namespace gridrace {

// Bound of each velocity component: -5..5.
inline constexpr Int16 MaxSpeed = 5;
// Number of crash-log entries.
inline constexpr Int16 CrashLogCapacity = 1000;

struct Cell {
    std::int8_t vx;      // row component of the velocity the cell was first reached with
    std::int8_t vy;      // column component of it
    std::uint8_t step;   // 0 unreached; the start has 1, a successor its predecessor's + 1
    bool crashed;        // a move out of this cell has ended on a wall
};

using CellGrid = RangeGrid<Cell, 1, GridLimit>;

struct CrashEntry {
    Int16 vx;   // velocity the crashing cell held before the crash
    Int16 vy;
    Int16 row;  // the cell the move was made from
    Int16 col;
};

using CrashLog = RangeArray<CrashEntry, 1, CrashLogCapacity>;

}  // namespace gridrace
