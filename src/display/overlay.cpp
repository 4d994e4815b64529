/*
 * Composes lines and cell marks over a stored picture and redraws only what changed. AddLine,
 * RemoveLine, SetLook, Clear and SetBase draw nothing themselves: they update the counts, the
 * looks or the base and queue pixels and cells. Flush then works through both queues, lines before
 * boxes, and empties them. Lines are kept as a count for each pixel and layer, so a pixel that
 * several lines share stays drawn until the last of them is gone.
 */
#include "display/overlay.hpp"

#include <algorithm>
#include <cstdlib>

#include "display/display.hpp"

namespace gridrace {

namespace {

constexpr Site kLookIndex = "Overlay (look index)";

bool OnScreen(int x, int y) {
    return x >= 0 && y >= 0 && x < ScreenWidth && y < ScreenHeight;
}

}  // namespace

// The colour is stored plus 1 so that black (0) becomes 1 and differs from 0, no mark; White, 15,
// is stored as 16.
CellLook MarkOf(Word colour) {
    return CellLook{static_cast<std::uint8_t>((colour & 0x0F) + 1), false};
}

// looks_ and drawn_ both start out empty, which agrees with a screen that shows just the base.
TrackOverlay::TrackOverlay(const RaceState& s, GraphicsKernel& graphics, Word ghostColour)
    : s_(s),
      graphics_(graphics),
      ghostColour_(ghostColour),
      base_(std::make_unique<Screen>(graphics.GetScreen())),
      looks_(std::make_unique<RangeGrid<CellLook, 1, GridLimit>>()),
      listed_(std::make_unique<RangeGrid<bool, 1, GridLimit>>()),
      drawn_(std::make_unique<RangeGrid<CellLook, 1, GridLimit>>()),
      lineHits_(std::make_unique<RangeGrid<std::uint32_t, 1, GridLimit>>()) {}

void TrackOverlay::SetLayerColour(int layer, Word colour) {
    colours_[layer] = colour;
}

TrackOverlay::Box TrackOverlay::MarkBox(GridPos cell) const {
    // At least a third of the square and at least 3 pixels (the whole square where it is
    // smaller), leaving a ring of the cell's own colour round it where there is room.
    const Square square = SquareOf(s_, cell.col, cell.row);
    const int n = square.size;
    // n = 13 gives max(3, 13 - 6) = 7; n = 4 gives max(3, 4 - 2) = 3; n = 2 gives max(2, 0) = 2,
    // the whole square.
    const int size = std::max(std::min(3, n), n - 2 * std::max(1, n / 4));
    return Box{square.left + (n - size) / 2, square.top + (n - size) / 2, size};
}

void TrackOverlay::Touch(int x, int y) {
    if (OnScreen(x, y)) {
        // A pixel may be queued more than once; the later turns find its colour in place and plot
        // nothing.
        dirty_.push_back(static_cast<std::uint32_t>(y * ScreenWidth + x));
    }
}

void TrackOverlay::SetLook(GridPos cell, CellLook look) {
    CellLook& shown = looks_->At(cell.row, cell.col, kLookIndex);
    if (shown == look) {
        return;
    }
    // The flag keeps a cell from entering looked_ twice, however often its look changes before
    // Clear.
    bool& listed = listed_->At(cell.row, cell.col, kLookIndex);
    if (!listed) {
        listed = true;
        looked_.push_back(cell);
    }
    shown = look;
    // Queued even if a later call sets the old look again; Flush compares with drawn_ and then
    // skips the cell.
    dirtyBoxes_.push_back(cell);
}

CellLook TrackOverlay::LookOf(GridPos cell) const {
    return looks_->At(cell.row, cell.col, kLookIndex);
}

// Walks the pixels of the line from centre to centre, Bresenham's way, both ends included, and
// counts each one up or down in the layer.
void TrackOverlay::Trace(int layer, GridPos from, GridPos to, int delta) {
    Counts& counts = counts_[layer];
    if (counts.empty()) {
        counts.assign(static_cast<std::size_t>(ScreenWidth) * ScreenHeight, 0);
    }
    const PixelPoint a = CentreOf(s_, from), b = CentreOf(s_, to);
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int x = a.x, y = a.y, err = dx + dy;
    for (;;) {
        // Pixels off the screen are walked but not counted, the same way for adding and removing.
        if (OnScreen(x, y)) {
            std::uint32_t& count = counts[static_cast<std::size_t>(y * ScreenWidth + x)];
            count = static_cast<std::uint32_t>(static_cast<long>(count) + delta);
            Touch(x, y);
            GridPos cell{};
            if (CellAtPixel(s_, x, y, cell)) {
                std::uint32_t& hits = lineHits_->At(cell.row, cell.col, kLookIndex);
                // Counts pixels of all layers together, so it is 0 only when no line at all
                // crosses the square.
                hits = static_cast<std::uint32_t>(static_cast<long>(hits) + delta);
            }
        }
        if (x == b.x && y == b.y) {
            break;
        }
        // Taken once for both tests: the second must not see the err that the first has just
        // changed.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TrackOverlay::AddLine(int layer, GridPos from, GridPos to) {
    Trace(layer, from, to, 1);
}

// Needs the ends in the order AddLine had them, since ties round differently on the way back: 2
// across and 1 down passes (1,1) going and (1,0) returning. A pixel that was never counted up
// would wrap below zero.
void TrackOverlay::RemoveLine(int layer, GridPos from, GridPos to) {
    Trace(layer, from, to, -1);
}

std::uint8_t TrackOverlay::Compose(int x, int y, CellLook look, const Box& box) const {
    std::uint8_t colour = base_->pixels[y][x];
    const auto at = static_cast<std::size_t>(y * ScreenWidth + x);
    for (int layer = 0; layer < Layers; ++layer) {
        if (!counts_[layer].empty() && counts_[layer][at] != 0) {
            colour = static_cast<std::uint8_t>(colours_[layer] & 0x0F);
        }
    }
    if (look == CellLook{} || x < box.left || y < box.top || x >= box.left + box.size ||
        y >= box.top + box.size) {
        return colour;
    }
    // An empty look has returned above, so no mark here means the ghost alone, which takes the
    // whole box.
    if (look.mark == 0) {
        return static_cast<std::uint8_t>(ghostColour_ & 0x0F);
    }
    if (look.ghost) {
        // The ghost on a marked cell: the middle half of the mark.
        const int dot = std::max(1, box.size / 2);
        // The same dot as in DrawBox, so both ways of drawing give one picture: a box of 7 has a
        // dot of 3, two pixels in.
        const int left = box.left + (box.size - dot) / 2, top = box.top + (box.size - dot) / 2;
        if (x >= left && y >= top && x < left + dot && y < top + dot) {
            return static_cast<std::uint8_t>(ghostColour_ & 0x0F);
        }
    }
    return static_cast<std::uint8_t>(look.mark - 1);
}

std::uint8_t TrackOverlay::Compose(int x, int y) const {
    GridPos cell{};
    if (!CellAtPixel(s_, x, y, cell)) {
        return Compose(x, y, CellLook{}, Box{});
    }
    return Compose(x, y, looks_->At(cell.row, cell.col, kLookIndex), MarkBox(cell));
}

// Indexes the screen unchecked: x and y must lie on it, which Touch and the clipping in DrawBox
// see to.
void TrackOverlay::Put(int x, int y, std::uint8_t colour) {
    if (graphics_.GetScreen().pixels[y][x] != colour) {
        graphics_.PlotPixel(static_cast<Int16>(x), static_cast<Int16>(y), colour);
    }
}

void TrackOverlay::DrawBox(GridPos cell, CellLook look) {
    const Box box = MarkBox(cell);
    const int left = std::max(box.left, 0), top = std::max(box.top, 0);
    const int right = std::min(box.left + box.size, ScreenWidth);
    const int bottom = std::min(box.top + box.size, ScreenHeight);
    if (left >= right || top >= bottom) {
        return;
    }
    // The count is for the whole square, so a line that misses the box also leads here; the result
    // is the same, only slower.
    if (lineHits_->At(cell.row, cell.col, kLookIndex) != 0) {
        // Lines cross the square: pixel by pixel.
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                Put(x, y, Compose(x, y, look, box));
            }
        }
        return;
    }
    // No line in the square: the base, or the mark in one piece with the ghost's dot on it.
    if (look == CellLook{}) {
        for (int y = top; y < bottom; ++y) {
            graphics_.CopyRows(left, y, y, &base_->pixels[y][left], right - left);
        }
        return;
    }
    graphics_.FillRect(box.left, box.top, box.left + box.size - 1, box.top + box.size - 1,
                       look.mark != 0 ? static_cast<Word>(look.mark - 1) : ghostColour_);
    if (look.mark != 0 && look.ghost) {
        const int dot = std::max(1, box.size / 2);
        const int dotLeft = box.left + (box.size - dot) / 2, dotTop = box.top + (box.size - dot) / 2;
        graphics_.FillRect(dotLeft, dotTop, dotLeft + dot - 1, dotTop + dot - 1, ghostColour_);
    }
}

void TrackOverlay::Flush() {
    // The lines first, the boxes over them: a box drawn in one piece has no line in it.
    for (const std::uint32_t at : dirty_) {
        const int x = static_cast<int>(at % ScreenWidth), y = static_cast<int>(at / ScreenWidth);
        Put(x, y, Compose(x, y));
    }
    dirty_.clear();
    for (const GridPos& cell : dirtyBoxes_) {
        const CellLook look = looks_->At(cell.row, cell.col, kLookIndex);
        CellLook& drawn = drawn_->At(cell.row, cell.col, kLookIndex);
        // Lines that change under an unchanged mark need no box: their pixels were in dirty_, and
        // Compose puts the mark over them.
        if (look != drawn) {
            DrawBox(cell, look);
            drawn = look;
        }
    }
    dirtyBoxes_.clear();
}

void TrackOverlay::Clear() {
    for (const GridPos& cell : looked_) {
        // The listed_ flag must still be set during SetLook, or SetLook would append to looked_
        // while this loop walks it.
        SetLook(cell, CellLook{});
        listed_->At(cell.row, cell.col, kLookIndex) = false;
    }
    looked_.clear();
    *lineHits_ = RangeGrid<std::uint32_t, 1, GridLimit>{};
    // The layers keep their memory; each pixel that had a line is queued, so that Flush puts the
    // base back there.
    for (Counts& counts : counts_) {
        for (std::size_t at = 0; at < counts.size(); ++at) {
            if (counts[at] != 0) {
                counts[at] = 0;
                dirty_.push_back(static_cast<std::uint32_t>(at));
            }
        }
    }
}

// After Clear a Flush has to come first, or the old marks and lines still on the screen would
// become part of the base.
void TrackOverlay::Rebase() {
    *base_ = graphics_.GetScreen();
}

void TrackOverlay::SetBase(const Screen& base) {
    // The map's part of the screen: what lies right of it is the panel's.
    const int right = PanelArea(s_).x0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < right; ++x) {
            // Compared before the copy below, while the old base is still there. A changed pixel
            // under a mark is queued too, but composes to the mark's colour again.
            if (base_->pixels[y][x] != base.pixels[y][x]) {
                Touch(x, y);
            }
        }
    }
    *base_ = base;
}

}  // namespace gridrace
