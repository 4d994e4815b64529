#include "watch/watch.hpp"

#include <utility>

#include "display/display.hpp"

namespace gridrace {

PixelRect CellArea(const RaceState& s, GridPos cell) {
    const Square square = SquareOf(s, cell.col, cell.row);
    return PixelRect{square.left, square.top, square.left + square.size - 1,
                     square.top + square.size - 1};
}

PixelRect MarkArea(const RaceState& s, GridPos cell) {
    // A square is at least 5 pixels wide (100 columns): the mark at least 3.
    const PixelRect square = CellArea(s, cell);
    return PixelRect{square.x0 + 1, square.y0 + 1, square.x1 - 1, square.y1 - 1};
}

SearchWatch::SearchWatch(const RaceState& s, GraphicsKernel& graphics, WatchView& view,
                         std::function<void(const std::string&)> say, bool (*endAsked)())
    : s_(s), graphics_(graphics), view_(view), say_(std::move(say)), endAsked_(endAsked) {}

void SearchWatch::MapDrawn() {
    map_ = std::make_unique<Screen>(graphics_.GetScreen());
    Show("the map: " + std::to_string(s_.rows) + " rows, " + std::to_string(s_.cols) +
         " columns, the start at " + std::to_string(s_.start.row) + "," +
         std::to_string(s_.start.col));
}

void SearchWatch::RoundEnded(long round, std::span<const GridPos> admitted) {
    if (marked_.empty()) {
        Restart();
    }
    MarkNext(admitted);
    Show("round " + std::to_string(round) + ": " + std::to_string(admitted.size()) +
         " cells admitted, " + std::to_string(marked_.size()) + " in all");
}

void SearchWatch::MovesReached(int moves, std::span<const GridPos> reached) {
    // The exact search starts afresh on the map: the rounds' marks are no part of it.
    if (!exactStarted_) {
        exactStarted_ = true;
        Restart();
    }
    MarkNext(reached);
    Show("the exact search: " + std::to_string(moves) + (moves == 1 ? " move, " : " moves, ") +
         std::to_string(marked_.size()) + " cells reached");
}

void SearchWatch::BackToMap() {
    TakeMarksAway();
    Show("back to the map; the trace begins at " + std::to_string(s_.finish.row) + "," +
         std::to_string(s_.finish.col));
}

void SearchWatch::TakeMarksAway() {
    for (const GridPos& cell : marked_) {
        Unmark(cell);
    }
    marked_.clear();
}

void SearchWatch::Restart() {
    TakeMarksAway();
    marked_.assign(1, s_.start);
    Mark(s_.start, StartMark);
    newFrom_ = 1;
}

void SearchWatch::MarkNext(std::span<const GridPos> cells) {
    for (std::size_t i = newFrom_; i < marked_.size(); ++i) {
        Mark(marked_[i], EarlierMark);
    }
    newFrom_ = marked_.size();
    for (const GridPos& cell : cells) {
        marked_.push_back(cell);
        Mark(cell, NewMark);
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

void SearchWatch::Show(const std::string& line) {
    if (say_) {
        say_(line);
    }
    if (!view_.ShowFrame(line) || (endAsked_ != nullptr && endAsked_())) {
        throw WatchEnded{};
    }
}

MouseReading WatchedMouse::Read() {
    // The step of the last read has been made: the mark moves to where it went.
    if (stepping_) {
        view_.MarkTrace(CellArea(s_, GridPos{s_.curRow, s_.curCol}));
        view_.AwaitTraceFrame();
    }
    const MouseReading reading = mouse_.Read();
    const bool wasStepping = stepping_;
    stepping_ = reading.buttons == LeftButton;
    if (stepping_ && !wasStepping) {
        view_.MarkTrace(CellArea(s_, GridPos{s_.curRow, s_.curCol}));
    } else if (!stepping_ && wasStepping) {
        view_.ClearTraceMark();
    }
    return reading;
}

}  // namespace gridrace
