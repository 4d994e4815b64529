#include "display/display.hpp"

#include <algorithm>
#include <limits>

namespace gridrace {

namespace {

// True when no sum or product of the square at column x, row y leaves 16 bits: with x, y and the
// size not negative every one grows with the loop counters, and the largest are the last pixel's,
// (x - 1) * cellSize + x + cellSize = x * (cellSize + 1) and the same for y.
bool SquareStaysIn16Bits(Int16 x, Int16 y, Int16 cellSize) {
    constexpr long Largest = std::numeric_limits<Int16>::max();
    return x >= 1 && y >= 1 && cellSize >= 0 && long{x} * (cellSize + 1) <= Largest &&
           long{y} * (cellSize + 1) <= Largest;
}

}  // namespace

void DrawCell(RaceState& s, GraphicsKernel& graphics, Int16 x, Int16 y, Int16 colour) {
    // The square in one piece, when none of the checks below can stop: the same pixels.
    if (SquareStaysIn16Bits(x, y, s.cellSize) && colour >= 0 && graphics.Active()) {
        const int left = (x - 1) * s.cellSize + x, top = (y - 1) * s.cellSize + y;
        graphics.FillRect(left, top, left + s.cellSize, top + s.cellSize, static_cast<Word>(colour));
        return;
    }
    // a runs x..x + cellSize and b runs y..y + cellSize, both ends included, so a square is
    // cellSize + 1 pixels each way and neighbouring squares sit at a pitch of cellSize + 1. Each
    // loop's end is computed once, when the loop starts. The counters are wider than 16 bits so
    // that a loop ending at 32767 stops there instead of wrapping round.
    const Int16 lastA = Add16(x, s.cellSize, "DrawCell (column loop end)");
    for (int a = x; a <= lastA; ++a) {
        const Int16 lastB = Add16(y, s.cellSize, "DrawCell (row loop end)");
        // The square's offsets are the same for every pixel; worked out here, after the loop
        // ends and before the sums, a stop still names the first operation that leaves 16 bits.
        const Int16 col = Sub16(x, 1, "DrawCell (x - 1)");
        const Int16 row = Sub16(y, 1, "DrawCell (y - 1)");
        const Int16 colOffset = Mul16(col, s.cellSize, "DrawCell (column offset)");
        const Int16 rowOffset = Mul16(row, s.cellSize, "DrawCell (row offset)");
        for (int b = y; b <= lastB; ++b) {
            const Int16 px = Add16(colOffset, static_cast<Int16>(a), "DrawCell (pixel column)");
            const Int16 py = Add16(rowOffset, static_cast<Int16>(b), "DrawCell (pixel row)");
            graphics.PlotPixel(px, py, Narrow<Word>(colour, "DrawCell (colour)"));
        }
    }
}

void DrawMap(RaceState& s, GraphicsKernel& graphics) {
    for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
        for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
            // Any other character keeps the colour of the cell drawn before it: black until one
            // of these has been drawn.
            const char c = s.map.At(s.curRow, s.curCol, "DrawMap (map index)");
            if (c == WallChar) {
                s.colour = Green;
            } else if (c == TrackChar) {
                s.colour = Blue;
            } else if (c == SecondTrackChar) {
                s.colour = Yellow;
            } else if (c == FinishChar) {
                s.colour = Brown;
            } else if (c == StartChar) {
                s.colour = White;
            }
            DrawCell(s, graphics, s.curCol, s.curRow, s.colour);
        }
    }
}

Square SquareOf(const RaceState& s, int x, int y) {
    const int pitch = s.cellSize + 1;
    return Square{(x - 1) * pitch + 1, (y - 1) * pitch + 1, pitch};
}

bool CellAtPixel(const RaceState& s, int px, int py, GridPos& cell) {
    const int pitch = s.cellSize + 1;
    if (px < 1 || py < 1 || pitch < 1) {
        return false;
    }
    const int col = (px - 1) / pitch + 1, row = (py - 1) / pitch + 1;
    if (col > s.cols || row > s.rows) {
        return false;
    }
    cell = GridPos{static_cast<Int16>(row), static_cast<Int16>(col)};
    return true;
}

Int16 FitCellSize(Int16 rows, Int16 cols) {
    // The map covers pixels 1 to rows x pitch down and 1 to cols x pitch across; the screen's
    // last pixel row is 479, and PanelMinWidth columns up to 639 stay free.
    const int pitch = std::min((ScreenHeight - 1) / std::max<int>(rows, 1),
                               (ScreenWidth - 1 - PanelMinWidth) / std::max<int>(cols, 1));
    return static_cast<Int16>(std::max(pitch - 1, 0));
}

PixelRect PanelArea(const RaceState& s) {
    const int right = std::clamp(s.cols * (s.cellSize + 1), 0, ScreenWidth - 1);
    return PixelRect{right + 1, 0, ScreenWidth - 1, ScreenHeight - 1};
}

int FirstRowOffScreen(const RaceState& s) {
    const int pitch = s.cellSize + 1;
    if (pitch < 1 || s.rows * pitch <= ScreenHeight - 1) {
        return 0;
    }
    return (ScreenHeight - 1) / pitch + 1;
}

std::string RowsOffScreenNotice(const RaceState& s) {
    const int first = FirstRowOffScreen(s);
    if (first == 0) {
        return {};
    }
    if (first == s.rows) {
        return "row " + std::to_string(first) + " lies below the screen; --fit shows it";
    }
    return "rows " + std::to_string(first) + " to " + std::to_string(s.rows) +
           " lie below the screen; --fit shows them";
}

PixelPoint CentreOf(const RaceState& s, GridPos cell) {
    const Square square = SquareOf(s, cell.col, cell.row);
    return PixelPoint{square.left + (square.size - 1) / 2, square.top + (square.size - 1) / 2};
}

}  // namespace gridrace
