// Reading the map file into the grid, measuring it and finding the start.
#pragma once

#include <vector>

#include "driver/race_state.hpp"

namespace gridrace {

// The characters the loader stored for each line it began, in order. It stores every byte it
// reads except the two after each line, so these tell where each map cell came from in the file.
using LineLengths = std::vector<int>;

// The most bytes the loader can read of any file: 101 lines of 101 characters, each with the two
// bytes skipped after it, and the first byte of line 102, where it stops. Nothing after them can
// change how the program ends.
inline constexpr long LoaderReach = GridLimit * (GridLimit + 2) + 1;

// Reads `textFile` (open for reading) into `map`, one line per row. Expects curRow 0; leaves
// curRow = the number of lines read and curCol = the characters stored for the last line. With
// `lengths`, notes each line's characters there as it stores them, up to a stop.
void LoadMap(RaceState& s, LineLengths* lengths = nullptr);

// Sets rows, cols and cellSize from the grid and from curRow, curCol as LoadMap left them.
void MeasureMap(RaceState& s);

// Sets start to the last "S" of the rows x cols map in row-major order; (0, 0) stays otherwise.
void FindStart(RaceState& s);

}  // namespace gridrace
