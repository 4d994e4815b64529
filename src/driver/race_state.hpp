// The one record that holds every variable of the program.
#pragma once

#include <cstdint>

#include "map/map_grid.hpp"
#include "platform/dos_file.hpp"
#include "platform/mouse.hpp"
#include "search/cell_grid.hpp"

namespace gridrace {

// Every field is zero at start. The program has one instance for its whole run; the phases work
// on its fields and hand their results to each other through them.
struct RaceState {
    Int16 graphDriver;  // 0 asks graphics start-up to detect the adapter
    Int16 graphMode;
    MapGrid map;
    CellGrid cells;
    TextFile textFile;  // the map file until the search ends, then the route file
    Int16 nextRow;      // row reached by a trace step while its column is computed
    Int16 colour;       // colour DrawMap hands to DrawCell; kept from one cell to the next
    Int16 curRow;       // row counter of every grid loop; the current cell's row
    Int16 curCol;       // column counter of every grid loop; the current cell's column
    Int16 rows;
    Int16 cols;
    char skipChar;      // receives the two line-end bytes that LoadMap skips
    GridPos finish;
    GridPos start;      // (0, 0) when the map has no start
    Int16 nvx;          // new velocity under trial
    Int16 nvy;
    Int16 dvx;          // acceleration under trial
    Int16 dvy;
    InterruptRegisters mouseRegs;
    Int16 cellSize;     // ScreenSpan div cols
    Int16 crashNext;    // next crash-log entry to fill; the trace's loop index over the log
    CrashLog crashLog;
};

static_assert(sizeof(RaceState) <= 65536, "the program state fits in one 64 KB block");

}  // namespace gridrace
