// The map on screen: every cell a filled square in the colour of its character.
#pragma once

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"

namespace gridrace {

// Colours of the default palette that the map uses.
inline constexpr Int16 Black = 0;
inline constexpr Int16 Blue = 1;
inline constexpr Int16 Green = 2;
inline constexpr Int16 Red = 4;
inline constexpr Int16 Brown = 6;
inline constexpr Int16 Yellow = 14;
inline constexpr Int16 White = 15;

// Fills the square of the cell in row y, column x with `colour`: cellSize + 1 pixels each way.
void DrawCell(RaceState& s, GraphicsKernel& graphics, Int16 x, Int16 y, Int16 colour);

// Draws every cell of the rows x cols map, column by column, each column top-down.
void DrawMap(RaceState& s, GraphicsKernel& graphics);

// The square that DrawCell fills for the cell in row y, column x: `size` pixels each way from
// (left, top), which may lie partly or wholly off the screen.
struct Square {
    int left;
    int top;
    int size;
};
Square SquareOf(const RaceState& s, int x, int y);

// The cell of the rows x cols map whose square holds the screen pixel (px, py); false for a
// pixel outside the map (pixel row and column 0 belong to no square).
bool CellAtPixel(const RaceState& s, int px, int py, GridPos& cell);

}  // namespace gridrace
