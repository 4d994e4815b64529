// The frames of a watched run: the map, every round of the search, every move count of the exact
// route's search, and the map again, each drawn on the screen and handed to the platform's view;
// and a mouse that paces the trace and marks where it stands.
//
// A frame marks cells on the map as it was drawn: the inner part of a cell's square (all but its
// outermost ring of pixels) in a colour of its own, so the map stays in sight round the marks.
// Marks are taken away again by filling the same pixels with the colour the map had there, so
// that once the search is over the screen is the map as drawn, pixel for pixel.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "display/panel.hpp"
#include "driver/race_state.hpp"
#include "platform/graphics.hpp"
#include "platform/mouse.hpp"
#include "platform/watch_view.hpp"
#include "search/search_observer.hpp"

namespace gridrace {

// The user ended a watched run while the frames of the search were shown.
struct WatchEnded {};

// Colours of the marks, palette indices. Each pair that shows at once differs in brightness as
// well as in hue.
inline constexpr Int16 NewMark = 13;           // light magenta: the cells of this round
inline constexpr Int16 EarlierMark = 3;        // cyan: the cells of the rounds before
inline constexpr Int16 CrashedMark = 15;       // white: cells that crashed this round
inline constexpr Int16 NewLayerMark = 10;      // light green: reached with this many moves
inline constexpr Int16 EarlierLayerMark = 5;   // magenta: reached with fewer moves
inline constexpr Int16 StartMark = 0;          // black: the start

// The square of the cell at `cell` on the screen of `s` (cellSize + 1 pixels each way), and the
// part of it that a mark fills. Either may lie partly or wholly off the screen.
PixelRect CellArea(const RaceState& s, GridPos cell);
PixelRect MarkArea(const RaceState& s, GridPos cell);

class SearchWatch final : public SearchObserver {
public:
    // `say` gets one line (without "gridrace: " and without a line end) per frame; may be empty.
    // `endAsked` (may be null) tells after each frame whether the user asked meanwhile to end
    // the run by other means than the view (Platform::endAsked): the run ends then as when the
    // view says so.
    SearchWatch(const RaceState& s, GraphicsKernel& graphics, WatchView& view,
                std::function<void(const std::string&)> say, bool (*endAsked)() = nullptr);

    // The first frame: the map as drawn, which marks are taken away to later.
    void MapDrawn();
    void RoundEnded(long round, std::span<const GridPos> admitted,
                    std::span<const GridPos> stopped) override;
    // The search rounds have given up (`reason`, as GiveUpReason tells it): a frame that says so
    // before the exact search's.
    void GaveUp(const std::string& reason);
    void MovesReached(int moves, std::span<const GridPos> reached) override;
    // The last frame: every mark taken away again, the map as it was drawn.
    void BackToMap();
    // Takes every mark away again, without a frame.
    void TakeMarksAway();
    // What the panel of the last frame says.
    const std::vector<PanelLine>& LastPanel() const { return panel_; }

private:
    // Starts the marks of a new search over on the map as drawn, with the start marked.
    void Restart();
    // Marks the cells of this frame in `colour` and the ones before in `earlier`; `cells` are
    // the frame's own.
    void MarkNext(std::span<const GridPos> cells, Int16 colour, Int16 earlier);
    void Mark(GridPos cell, Int16 colour);
    void Unmark(GridPos cell);
    // Draws `panel` in the panel, hands the frame to the view and `line` to `say_`; throws
    // WatchEnded when the user ends.
    void Show(const std::string& line, const std::vector<PanelLine>& panel);

    const RaceState& s_;
    GraphicsKernel& graphics_;
    WatchView& view_;
    std::function<void(const std::string&)> say_;
    bool (*endAsked_)();
    std::unique_ptr<Screen> map_;  // the screen as the map left it
    std::vector<GridPos> marked_;  // every cell marked now, the start first
    std::size_t newFrom_ = 0;      // the cells of the last frame: marked_ from here on
    std::vector<GridPos> crashed_;  // the cells shown as crashed in the last frame
    bool exactStarted_ = false;
    std::string gaveUp_;            // why the search rounds gave up, for the exact search's frames
    std::vector<PanelLine> panel_;  // the last frame's panel
};

// The mouse of the trace in a watched run. While the left button alone is held, each read waits
// for the next frame of the view, and the trace's cell is marked there; with any other buttons
// the mark goes. Once the trace has written the route, the view's caption says so.
class WatchedMouse final : public MouseDevice {
public:
    WatchedMouse(MouseDevice& mouse, const RaceState& s, WatchView& view)
        : mouse_(mouse), s_(s), view_(view) {}

    bool Reset() override { return mouse_.Reset(); }
    void ShowCursor() override { mouse_.ShowCursor(); }
    MouseReading Read() override;

private:
    MouseDevice& mouse_;
    const RaceState& s_;
    WatchView& view_;
    bool stepping_ = false;  // the last read found the left button alone held
    bool written_ = false;   // the trace has written the route and the view has been told
};

}  // namespace gridrace
