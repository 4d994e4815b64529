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

}  // namespace gridrace
