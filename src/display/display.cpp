#include "display/display.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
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

// The colour of each map character, or -1 for a character that keeps the colour before it.
struct ColourTable {
    std::array<Int16, 256> of{};
    ColourTable() {
        of.fill(-1);
        of[static_cast<unsigned char>(WallChar)] = Green;
        of[static_cast<unsigned char>(TrackChar)] = Blue;
        of[static_cast<unsigned char>(SecondTrackChar)] = Yellow;
        of[static_cast<unsigned char>(FinishChar)] = Brown;
        of[static_cast<unsigned char>(StartChar)] = White;
    }
};

// Draws the whole map at once when no check of the cell-by-cell drawing can stop on the way:
// every index lies in the grid, every square's arithmetic stays within 16 bits (the last cell's
// square has the largest sums), the colour that the first cells may keep is not negative and
// graphics are started. Returns false, having drawn nothing, otherwise. Squares do not overlap,
// so the picture is that of the drawing column by column. The colours come first, in the
// drawing's order, since a cell of any other character keeps the colour drawn before it; then
// each row of cells is one line of pixels, put on the rows its squares cover.
bool DrawWholeMap(RaceState& s, GraphicsKernel& graphics) {
    if (s.rows < 1 || s.rows > GridLimit || s.cols < 1 || s.cols > GridLimit || s.colour < 0 ||
        !graphics.Active() || !SquareStaysIn16Bits(s.cols, s.rows, s.cellSize)) {
        return false;
    }
    static const ColourTable table;
    std::array<std::array<std::uint8_t, GridLimit>, GridLimit> colours;
    Int16 colour = s.colour;
    for (int c = 1; c <= s.cols; ++c) {
        for (int r = 1; r <= s.rows; ++r) {
            // Within the grid, as tested above.
            const char ch = s.map.items[r - 1][c - 1];
            const Int16 own = table.of[static_cast<unsigned char>(ch)];
            colour = own >= 0 ? own : colour;
            colours[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] =
                static_cast<std::uint8_t>(colour & 0x0F);
        }
    }
    s.colour = colour;
    s.curCol = static_cast<Int16>(s.cols + 1);
    s.curRow = static_cast<Int16>(s.rows + 1);

    const int pitch = s.cellSize + 1;
    // Pixels from column 1 on: the squares of a row that reach into the screen.
    const int width = std::min(s.cols * pitch, ScreenWidth - 1);
    std::array<std::uint8_t, ScreenWidth> line;
    for (int r = 1; r <= s.rows; ++r) {
        const int top = (r - 1) * pitch + 1;
        if (top >= ScreenHeight) {
            break;
        }
        const std::uint8_t* own = colours[static_cast<std::size_t>(r - 1)].data();
        // A row of cells coloured as the one above it has the same line.
        const bool same =
            r > 1 && std::equal(own, own + s.cols, colours[static_cast<std::size_t>(r - 2)].data());
        for (int c = 0, left = 0; !same && left < width; ++c, left += pitch) {
            const int end = std::min(left + pitch, width);
            for (int x = left; x < end; ++x) {
                line[static_cast<std::size_t>(x)] = own[c];
            }
        }
        graphics.CopyRows(1, top, top + s.cellSize, line.data(), width);
    }
    return true;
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
    if (DrawWholeMap(s, graphics)) {
        return;
    }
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

bool SquareOnScreen(const RaceState& s, GridPos cell) {
    if (cell.row < 1 || cell.col < 1 || cell.row > s.rows || cell.col > s.cols) {
        return false;
    }
    const Square square = SquareOf(s, cell.col, cell.row);
    return square.left + square.size <= ScreenWidth && square.top + square.size <= ScreenHeight;
}

PixelPoint CentreOf(const RaceState& s, GridPos cell) {
    const Square square = SquareOf(s, cell.col, cell.row);
    return PixelPoint{square.left + (square.size - 1) / 2, square.top + (square.size - 1) / 2};
}

}  // namespace gridrace
