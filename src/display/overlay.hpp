// Marks and lines over the map: what the drive (and the race) show on the screen while the car
// moves. The overlay keeps the picture it began with (the base) and draws, over it, lines from
// square centre to square centre in layers and a mark inside the square of each marked cell.
// The screen is at every moment the base with what is wanted now: taking a line or a mark away
// puts back exactly the pixels it covered, and a change costs only the pixels it touches.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"

namespace gridrace {

// What a cell shows inside its square: a mark in a colour, the ghost, both, or nothing.
struct CellLook {
    std::uint8_t mark = 0;  // the mark's colour + 1; 0: no mark
    bool ghost = false;

    friend bool operator==(const CellLook&, const CellLook&) = default;
};
CellLook MarkOf(Word colour);

class TrackOverlay {
public:
    static constexpr int Layers = 6;

    // Takes the screen as it is now as the base. `ghostColour` is the colour of the ghost.
    TrackOverlay(const RaceState& s, GraphicsKernel& graphics, Word ghostColour);
    TrackOverlay(const TrackOverlay&) = delete;
    TrackOverlay& operator=(const TrackOverlay&) = delete;

    // Lines of layer `layer` are drawn in `colour`; a later layer over an earlier one, the marks
    // over every line.
    void SetLayerColour(int layer, Word colour);
    // A line from the centre of `from`'s square to the centre of `to`'s. A line may be added more
    // than once; each Remove takes one of them away.
    void AddLine(int layer, GridPos from, GridPos to);
    void RemoveLine(int layer, GridPos from, GridPos to);

    void SetLook(GridPos cell, CellLook look);
    CellLook LookOf(GridPos cell) const;

    // Draws what changed since the last Flush.
    void Flush();

    // Takes every line and mark away (the screen is the base again after the next Flush).
    void Clear();
    // With nothing shown, the screen as it is now becomes the base.
    void Rebase();
    // Puts `base` in place of the base; the screen follows at the next Flush.
    void SetBase(const Screen& base);
    const Screen& Base() const { return *base_; }

    // The pixels inside the cell's square that its mark covers: `size` each way from (left, top).
    struct Box {
        int left, top, size;
    };
    Box MarkBox(GridPos cell) const;

private:
    using Counts = std::vector<std::uint32_t>;  // one per screen pixel, row by row

    void Touch(int x, int y);
    void Trace(int layer, GridPos from, GridPos to, int delta);
    // The colour of a pixel: the base, the lines over it, and the mark of `look` over them when
    // the pixel lies in `box`, the mark's box of the cell it belongs to.
    std::uint8_t Compose(int x, int y, CellLook look, const Box& box) const;
    std::uint8_t Compose(int x, int y) const;
    void Put(int x, int y, std::uint8_t colour);
    // Draws the mark's box of `cell` as `look` wants it.
    void DrawBox(GridPos cell, CellLook look);

    const RaceState& s_;
    GraphicsKernel& graphics_;
    Word ghostColour_;
    std::unique_ptr<Screen> base_;
    std::unique_ptr<RangeGrid<CellLook, 1, GridLimit>> looks_;
    std::unique_ptr<RangeGrid<bool, 1, GridLimit>> listed_;  // the cell is in looked_
    // The look each cell's mark was last drawn with, and how many line pixels lie in each cell's
    // square: a box whose look is drawn already needs nothing, one without lines is filled.
    std::unique_ptr<RangeGrid<CellLook, 1, GridLimit>> drawn_;
    std::unique_ptr<RangeGrid<std::uint32_t, 1, GridLimit>> lineHits_;
    std::vector<GridPos> looked_;  // the cells whose look has been set since Clear
    Counts counts_[Layers];        // empty until the layer's first line
    Word colours_[Layers] = {};
    std::vector<std::uint32_t> dirty_;  // pixels to compose again: y * ScreenWidth + x
    std::vector<GridPos> dirtyBoxes_;   // cells whose mark's box to compose again
};

}  // namespace gridrace
