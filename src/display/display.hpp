// The map on screen: every cell a filled square in the colour of its character.
#pragma once

#include <string>

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"
#include "platform/watch_view.hpp"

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

// The squares' size that shows the whole map: the largest cellSize for which every row and every
// column of a rows x cols map lies on the screen and at least PanelMinWidth pixel columns stay
// free on its right for the panel. The squares stay cellSize + 1 pixels apart. For maps of 1 to
// 100 rows and columns it runs from 478 (one cell) down to 3 (100 rows or 100 columns).
inline constexpr int PanelMinWidth = 136;
Int16 FitCellSize(Int16 rows, Int16 cols);

// The screen's free column right of the map, from the map's right edge to the screen's, all the
// screen's rows. With the squares MeasureMap sizes, it is at least 63 pixels wide.
PixelRect PanelArea(const RaceState& s);

// The first row of the map whose square does not lie wholly on the screen, or 0 when every row
// does. Columns always fit.
int FirstRowOffScreen(const RaceState& s);
// "rows 36 to 40 lie below the screen; --fit shows them" (or "row 40 lies ..."), for a map with
// rows off the screen; empty when the whole map is on it.
std::string RowsOffScreenNotice(const RaceState& s);

// Whether `cell` is a cell of the map whose square lies wholly on the screen.
bool SquareOnScreen(const RaceState& s, GridPos cell);

// The pixel at the centre of the cell's square.
struct PixelPoint {
    int x, y;
};
PixelPoint CentreOf(const RaceState& s, GridPos cell);

}  // namespace gridrace
