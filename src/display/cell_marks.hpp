// Marks inside the squares of cells, over the picture that was on the screen before them.
#pragma once

#include <cstdint>
#include <memory>

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"

namespace gridrace {

// What a cell shows over the picture: a box, the middle of its square with a ring of the
// picture's pixels left round it (one pixel wide at the least), and a dot, the middle half of
// the box; each a colour of the palette + 1, or 0 for none.
struct CellMark {
    std::uint8_t box = 0;
    std::uint8_t dot = 0;

    static CellMark Box(Word colour) { return CellMark{static_cast<std::uint8_t>(colour + 1), 0}; }
    bool operator==(const CellMark&) const = default;
};

// The screen as the picture it began with and a mark on every cell that has one. Taking a mark
// away puts back the picture's pixels, so the screen is always the picture with the marks that
// are wanted now.
class CellMarks {
public:
    CellMarks(const RaceState& s, GraphicsKernel& graphics);

    // Shows `mark` on the cell in `row`, `col` of the map, drawing only when it changes.
    void Set(int row, int col, CellMark mark);
    CellMark At(int row, int col) const;

    // Takes the screen as it is now as the picture; no mark may be shown.
    void Rebase();

private:
    void Draw(int row, int col, CellMark mark);

    const RaceState& s_;
    GraphicsKernel& graphics_;
    std::unique_ptr<Screen> base_;
    std::unique_ptr<RangeGrid<CellMark, 1, GridLimit>> shown_;
};

}  // namespace gridrace
