// Reading the map file into the grid, measuring it and finding the start.
#pragma once

#include "driver/race_state.hpp"

namespace gridrace {

// Reads `textFile` (open for reading) into `map`, one line per row. Expects curRow 0; leaves
// curRow = the number of lines read and curCol = the characters stored for the last line.
void LoadMap(RaceState& s);

// Sets rows, cols and cellSize from the grid and from curRow, curCol as LoadMap left them.
void MeasureMap(RaceState& s);

// Sets start to the last "S" of the rows x cols map in row-major order; (0, 0) stays otherwise.
void FindStart(RaceState& s);

}  // namespace gridrace
