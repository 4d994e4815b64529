// The track as a grid of characters.
#pragma once

#include "platform/checks.hpp"

namespace gridrace {

// Index bound of the map and cell grids: a map has at most 100 rows and 100 columns, and the
// grids keep one more row and column so that the neighbour test can look one cell beyond the
// map's last row and column.
inline constexpr Int16 GridLimit = 101;

// The pixel span that is divided by the number of columns to get the size of a cell on screen.
inline constexpr Int16 ScreenSpan = 480;

// map[row][col], rows and columns 1..101, one byte per cell, 0 where the file gave nothing.
using MapGrid = RangeGrid<char, 1, GridLimit>;

inline constexpr char WallChar = 'X';
inline constexpr char TrackChar = '.';
inline constexpr char SecondTrackChar = ':';
inline constexpr char FinishChar = 'C';
inline constexpr char StartChar = 'S';

// Position on the grid.
struct GridPos {
    Int16 row;
    Int16 col;

    friend bool operator==(const GridPos&, const GridPos&) = default;
};

}  // namespace gridrace
