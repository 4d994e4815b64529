/*
 * Turns the events of a search into frames: cells' squares are partly filled with colour, a panel
 * of text is built, and Show hands the result to the view. MapDrawn has to come first, since the
 * screen it keeps is what Unmark paints back. The search rounds and the exact search share one
 * list, marked_, which Restart cuts back to the start for each of them. When the user ends the
 * run, Show throws WatchEnded out through the calling search. After the search, WatchedMouse
 * stands between the trace and the real mouse and follows the trace's position in the same
 * RaceState.
 */
#include "watch/watch.hpp"

#include <algorithm>
#include <utility>

#include "display/display.hpp"

namespace gridrace {

// Both corners are inclusive, hence the - 1: a square of size 11 with its left at 20 covers
// columns 20 to 30. SquareOf takes the column before the row.
PixelRect CellArea(const RaceState& s, GridPos cell) {
    const Square square = SquareOf(s, cell.col, cell.row);
    return PixelRect{square.left, square.top, square.left + square.size - 1,
                     square.top + square.size - 1};
}

PixelRect MarkArea(const RaceState& s, GridPos cell) {
    // All but the square's outermost ring, and at least 3 pixels (the whole square where it is
    // smaller): a third of the square at the least.
    const PixelRect square = CellArea(s, cell);
    const int n = square.x1 - square.x0 + 1;
    // With n = 11 the mark is 9 pixels wide and starts 1 pixel in. With n = 4 the minimum of 3
    // wins and the offset (4 - 3) / 2 is 0, so the mark touches the left and top edges. With n = 2
    // it fills the square.
    const int size = std::max(std::min(3, n), n - 2);
    const int left = square.x0 + (n - size) / 2, top = square.y0 + (n - size) / 2;
    return PixelRect{left, top, left + size - 1, top + size - 1};
}

namespace {

// "1 cell", "2 cells".
std::string Cells(std::size_t n) {
    return CountOf(static_cast<long>(n), "cell", "cells");
}

// A figure of a narrow panel: "+50", "r 5".
std::string Brief(const char* prefix, std::size_t n) {
    return std::string(prefix).append(std::to_string(n));
}

void MapLegend(std::vector<PanelLine>& lines) {
    lines.push_back(Gap());
    lines.push_back(Legend(Blue, "track"));
    lines.push_back(Legend(Yellow, "track"));
    lines.push_back(Legend(Green, "wall"));
    lines.push_back(Legend(White, "start"));
    lines.push_back(Legend(Brown, "finish"));
}

void Keys(std::vector<PanelLine>& lines) {
    lines.push_back(Gap());
    lines.push_back(Words("space pauses, + and - change the speed, right button ends"));
}

}  // namespace

// The state, the graphics and the view are kept by reference, so all three must outlive the watch;
// each frame reads the state as it is at that moment.
SearchWatch::SearchWatch(const RaceState& s, GraphicsKernel& graphics, WatchView& view,
                         std::function<void(const std::string&)> say, bool (*endAsked)())
    : s_(s), graphics_(graphics), view_(view), say_(std::move(say)), endAsked_(endAsked) {}

void SearchWatch::MapDrawn() {
    // Taken before Show draws this frame's panel and before any mark, so that neither gets into
    // the colours that Unmark restores.
    map_ = std::make_unique<Screen>(graphics_.GetScreen());
    std::vector<PanelLine> panel{
        Words("Watch", PanelHeading),
        Words("the map: " + std::to_string(s_.rows) + " rows, " + std::to_string(s_.cols) +
              " columns"),
        Figure("start " + std::to_string(s_.start.row) + "," + std::to_string(s_.start.col),
               std::to_string(s_.start.row) + "," + std::to_string(s_.start.col)),
    };
    const std::string offScreen = RowsOffScreenNotice(s_);
    if (!offScreen.empty()) {
        panel.push_back(Gap());
        panel.push_back(Figure(offScreen,
                               "rows " + std::to_string(FirstRowOffScreen(s_)) + " to " +
                                   std::to_string(s_.rows) + " off screen",
                               12));
    }
    MapLegend(panel);
    Keys(panel);
    Show("the map: " + std::to_string(s_.rows) + " rows, " + std::to_string(s_.cols) +
             " columns, the start at " + std::to_string(s_.start.row) + "," +
             std::to_string(s_.start.col),
         panel);
}

void SearchWatch::RoundEnded(long round, std::span<const GridPos> admitted,
                             std::span<const GridPos> stopped) {
    if (marked_.empty()) {
        Restart();
    }
    // Must run before the crashes are painted: it recolours and forgets the cells in crashed_,
    // which at this point are still the last frame's. A cell both admitted and stopped in this
    // round therefore ends up in CrashedMark.
    MarkNext(admitted, NewMark, EarlierMark);
    for (const GridPos& cell : stopped) {
        Mark(cell, CrashedMark);
        crashed_.push_back(cell);
    }
    const std::string cells = Cells(admitted.size());
    std::vector<PanelLine> panel{
        Figure("search round " + std::to_string(round), Brief("r ", round), PanelHeading),
        Figure(cells + " reached this round", Brief("+", admitted.size())),
    };
    if (!stopped.empty()) {
        panel.push_back(Figure(std::to_string(stopped.size()) + " crashed, back to a standstill",
                               Brief("x", stopped.size())));
    }
    // The total includes the start: 3 cells admitted in round 1 give 3 reached this round and 4 in
    // all. Stopped cells add nothing to it.
    panel.push_back(Figure(Cells(marked_.size()) + " reached in all", std::to_string(marked_.size())));
    panel.push_back(Gap());
    panel.push_back(Legend(NewMark, "reached this round"));
    panel.push_back(Legend(EarlierMark, "reached before"));
    panel.push_back(Legend(CrashedMark, "crashed"));
    panel.push_back(Legend(StartMark, "start"));
    Keys(panel);
    Show("round " + std::to_string(round) + ": " + cells + " admitted, " +
             std::to_string(marked_.size()) + " in all",
         panel);
}

void SearchWatch::GaveUp(const std::string& reason) {
    // Outlives this frame: while it is not empty, MovesReached repeats it in the panel of every
    // frame.
    gaveUp_ = "the search gives up (" + reason + "); the exact search looks for a route";
    std::vector<PanelLine> panel{Figure("Search given up", "gave up", PanelHeading),
                                 Words(gaveUp_, 12)};
    Keys(panel);
    Show(gaveUp_, panel);
}

void SearchWatch::MovesReached(int moves, std::span<const GridPos> reached) {
    // The exact search starts afresh on the map: the rounds' marks are no part of it.
    if (!exactStarted_) {
        // A flag is needed here, as marked_ may still hold the cells of the rounds and so cannot
        // tell that the exact search is new.
        exactStarted_ = true;
        Restart();
    }
    MarkNext(reached, NewLayerMark, EarlierLayerMark);
    const std::string withMoves = CountOf(moves, "move", "moves");
    std::vector<PanelLine> panel{
        Figure("exact search: " + withMoves, Brief("e ", static_cast<std::size_t>(moves)),
               PanelHeading),
        Figure(Cells(reached.size()) + " first reached with " + withMoves,
               Brief("+", reached.size())),
        Figure(Cells(marked_.size()) + " reached in all", std::to_string(marked_.size())),
    };
    if (!gaveUp_.empty()) {
        panel.push_back(Gap());
        panel.push_back(Words(gaveUp_, 12));
    }
    panel.push_back(Gap());
    panel.push_back(Legend(NewLayerMark, "this many moves"));
    panel.push_back(Legend(EarlierLayerMark, "fewer moves"));
    panel.push_back(Legend(StartMark, "start"));
    Keys(panel);
    Show("the exact search: " + withMoves + ", " + std::to_string(marked_.size()) +
             " cells reached",
         panel);
}

void SearchWatch::BackToMap() {
    TakeMarksAway();
    // The empty panel makes Show clear the panel area instead of drawing one, and LastPanel is
    // empty afterwards.
    Show("back to the map; the trace begins at " + std::to_string(s_.finish.row) + "," +
             std::to_string(s_.finish.col),
         {});
}

void SearchWatch::TakeMarksAway() {
    // Only marked_ is walked, so a crashed cell gets its map colour back only through its entry
    // there.
    for (const GridPos& cell : marked_) {
        Unmark(cell);
    }
    marked_.clear();
    crashed_.clear();
    ClearPanel(s_, graphics_);
}

void SearchWatch::Restart() {
    TakeMarksAway();
    marked_.assign(1, s_.start);
    Mark(s_.start, StartMark);
    // Index 0 is the start; beginning at 1 keeps MarkNext from repainting it as an earlier cell.
    newFrom_ = 1;
}

void SearchWatch::MarkNext(std::span<const GridPos> cells, Int16 colour, Int16 earlier) {
    // Only the last frame's cells change colour, as older ones already have it. After a first
    // frame of 3 cells marked_ has 4 entries and newFrom_ is 1, so the next frame recolours
    // entries 1 to 3 and moves newFrom_ to 4.
    for (std::size_t i = newFrom_; i < marked_.size(); ++i) {
        Mark(marked_[i], earlier);
    }
    // The cells that crashed in the last frame were reached before it.
    for (const GridPos& cell : crashed_) {
        Mark(cell, cell == s_.start ? StartMark : earlier);
    }
    crashed_.clear();
    newFrom_ = marked_.size();
    // The span must not look into marked_ itself, because push_back may move that storage.
    for (const GridPos& cell : cells) {
        marked_.push_back(cell);
        Mark(cell, colour);
    }
}

void SearchWatch::Mark(GridPos cell, Int16 colour) {
    const PixelRect area = MarkArea(s_, cell);
    graphics_.FillRect(area.x0, area.y0, area.x1, area.y1, static_cast<Word>(colour));
}

void SearchWatch::Unmark(GridPos cell) {
    // A square is one colour: the one its first pixel had when the map was drawn. A mark whose
    // first pixel lies off the screen lies off it altogether.
    const PixelRect area = MarkArea(s_, cell);
    if (area.x0 >= ScreenWidth || area.y0 >= ScreenHeight) {
        return;
    }
    graphics_.FillRect(area.x0, area.y0, area.x1, area.y1, map_->pixels[area.y0][area.x0]);
}

void SearchWatch::Show(const std::string& line, const std::vector<PanelLine>& panel) {
    // Stored before anything can throw WatchEnded, so LastPanel also answers for the frame on
    // which the run ended.
    panel_ = panel;
    if (panel.empty()) {
        ClearPanel(s_, graphics_);
    } else {
        ShowPanel(s_, graphics_, panel);
    }
    if (say_) {
        say_(line);
    }
    // By now the frame is drawn and its line told, so an ended run still includes this frame.
    // endAsked_ is consulted only when the view has not ended the run itself.
    if (!view_.ShowFrame(line) || (endAsked_ != nullptr && endAsked_())) {
        throw WatchEnded{};
    }
}

// Each call first shows the outcome of the step that the previous reading caused, then takes a new
// reading. For left, left, none: the first call marks the cell before any step, the second marks
// the cell stepped to and waits for a frame, and the third does the same and then clears the mark.
MouseReading WatchedMouse::Read() {
    // The trace closes the route file when it has written the route.
    if (!written_ && s_.textFile.mode == FileMode::Closed) {
        written_ = true;
        view_.SetCaption("the route is traced and written; the right button ends");
    }
    // The step of the last read has been made: the mark moves to where it went.
    if (stepping_) {
        view_.MarkTrace(CellArea(s_, GridPos{s_.curRow, s_.curCol}));
        view_.AwaitTraceFrame();
    }
    // Read after the wait, so the trace acts on the buttons as they are once the frame has passed.
    const MouseReading reading = mouse_.Read();
    const bool wasStepping = stepping_;
    stepping_ = reading.buttons == LeftButton;
    // A fresh press marks the cell where the trace stands before its step; while the button stays
    // down, the block above moves the mark.
    if (stepping_ && !wasStepping) {
        view_.MarkTrace(CellArea(s_, GridPos{s_.curRow, s_.curCol}));
    } else if (!stepping_ && wasStepping) {
        view_.ClearTraceMark();
    }
    return reading;
}

}  // namespace gridrace
