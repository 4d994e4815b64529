/*
 * Shows marks in map cells and takes them away again without redrawing the map. Set compares the
 * wanted mark with the one recorded for the cell and, only on a change, has Draw restore the
 * picture's pixels and paint box and dot over them. Rebase replaces the picture but leaves the
 * recorded marks alone.
 */
#include "display/cell_marks.hpp"

#include <algorithm>

#include "display/display.hpp"

namespace gridrace {

CellMarks::CellMarks(const RaceState& s, GraphicsKernel& graphics)
    : s_(s),
      graphics_(graphics),
      base_(std::make_unique<Screen>(graphics.GetScreen())),
      shown_(std::make_unique<RangeGrid<CellMark, 1, GridLimit>>()) {}

void CellMarks::Set(int row, int col, CellMark mark) {
    CellMark& shown = shown_->At(row, col, "CellMarks (mark index)");
    if (!(shown == mark)) {
        Draw(row, col, mark);
        shown = mark;
    }
}

CellMark CellMarks::At(int row, int col) const {
    return shown_->At(row, col, "CellMarks (mark index)");
}

void CellMarks::Rebase() {
    *base_ = graphics_.GetScreen();
}

void CellMarks::Draw(int row, int col, CellMark mark) {
    const Square square = SquareOf(s_, col, row);
    const int n = square.size;
    // A square of 13 pixels gives 13 - 2 * 3 = 7, three pixels in from each edge, with a dot of 3.
    const int size = n <= 2 ? 1 : n - 2 * std::max(1, n / 4);
    const int left = square.left + (n - size) / 2, top = square.top + (n - size) / 2;
    const int right = std::min(left + size, ScreenWidth);
    const int bottom = std::min(top + size, ScreenHeight);
    // The picture goes back first, so a mark with less in it leaves nothing of the one before.
    for (int y = std::max(top, 0); y < bottom; ++y) {
        for (int x = std::max(left, 0); x < right; ++x) {
            graphics_.PlotPixel(static_cast<Int16>(x), static_cast<Int16>(y), base_->pixels[y][x]);
        }
    }
    if (mark.box != 0) {
        graphics_.FillRect(left, top, left + size - 1, top + size - 1,
                           static_cast<Word>(mark.box - 1));
    }
    if (mark.dot != 0) {
        const int dot = std::max(1, size / 2);
        const int dotLeft = left + (size - dot) / 2, dotTop = top + (size - dot) / 2;
        graphics_.FillRect(dotLeft, dotTop, dotLeft + dot - 1, dotTop + dot - 1,
                           static_cast<Word>(mark.dot - 1));
    }
}

}  // namespace gridrace
