// The search rounds and the drawing of a square as the rules say them, step for step, with no
// shortcut: every round scans every cell of the map row by row, every reached cell reads all
// eight neighbours, every expansion makes all eight trials, and a square goes to the screen one
// pixel at a time. Slow and plain, so that the program's own faster versions can be compared
// with them on the same inputs. Every check is made where the rules make it and names the same
// site, so that a stop reads the same too.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"
#include "platform/halt.hpp"
#include "search/search.hpp"

namespace gridrace::literal {

// TryMove. Returns true when the trial changed what a later trial or round can do: it admitted a
// cell, or a crash stopped a cell that was moving.
inline bool TryMove(RaceState& s) {
    Cell& here = s.cells.At(s.curRow, s.curCol, "TryMove (current cell index)");
    s.nvx = Add16(here.vx, s.dvx, "TryMove (new row velocity)");
    if (s.nvx > MaxSpeed) {
        s.nvx = MaxSpeed;
    }
    if (s.nvx < -MaxSpeed) {
        s.nvx = -MaxSpeed;
    }
    s.nvy = Add16(here.vy, s.dvy, "TryMove (new column velocity)");
    if (s.nvy > MaxSpeed) {
        s.nvy = MaxSpeed;
    }
    if (s.nvy < -MaxSpeed) {
        s.nvy = -MaxSpeed;
    }
    if (s.nvx == 0) {
        return false;
    }
    if (s.nvy == 0) {
        return false;
    }
    const Int16 row = Add16(s.curRow, s.nvx, "TryMove (destination row)");
    const Int16 col = Add16(s.curCol, s.nvy, "TryMove (destination column)");
    if (!(row > 0)) {
        return false;
    }
    if (!(col > 0)) {
        return false;
    }
    if (!(row < s.rows)) {
        return false;
    }
    if (!(col < s.cols)) {
        return false;
    }
    bool changed = false;
    Cell& there = s.cells.At(row, col, "TryMove (destination cell index)");
    if (there.step == 0) {
        if (s.map.At(row, col, "TryMove (destination map index)") != WallChar) {
            const Int16 step = Add16(here.step, 1, "TryMove (step)");
            there.step = Narrow<std::uint8_t>(step, "TryMove (step range)");
            there.vx = Narrow<std::int8_t>(s.nvx, "TryMove (row velocity range)");
            there.vy = Narrow<std::int8_t>(s.nvy, "TryMove (column velocity range)");
            changed = true;
        }
    }
    if (s.map.At(row, col, "TryMove (destination map index)") == WallChar) {
        // Only the first crash of a cell goes into the log.
        const bool first = !here.crashed;
        here.crashed = true;
        if (first) {
            CrashEntry& entry = s.crashLog.At(s.crashNext, "TryMove (crash log index)");
            entry.vx = here.vx;
            entry.vy = here.vy;
            entry.row = s.curRow;
            entry.col = s.curCol;
            s.crashNext = Add16(s.crashNext, 1, "TryMove (crash log count)");
        }
        if (here.vx != 0 || here.vy != 0) {
            changed = true;
        }
        here.vx = 0;
        here.vy = 0;
    }
    return changed;
}

inline bool HasOpenNeighbour(RaceState& s) {
    static constexpr Int16 rowOffsets[] = {1, 1, 1, 0, 0, -1, -1, -1};
    static constexpr Int16 colOffsets[] = {1, 0, -1, -1, 1, 1, 0, -1};
    bool open = false;
    for (int i = 0; i < 8; ++i) {
        const Int16 row = Add16(s.curRow, rowOffsets[i], "HasOpenNeighbour (neighbour row)");
        const Int16 col = Add16(s.curCol, colOffsets[i], "HasOpenNeighbour (neighbour column)");
        if (s.cells.At(row, col, "HasOpenNeighbour (neighbour cell index)").step == 0) {
            if (s.map.At(row, col, "HasOpenNeighbour (neighbour map index)") != WallChar) {
                open = true;
            }
        }
    }
    return open;
}

// RunSearchRounds: the rounds until a finish cell has been expanded, or until the search gives
// up: after a round that admitted no cell and stopped no moving one, at a crash with the log
// full, at an admission past step 255. Any other stop goes on out of it.
inline SearchRounds RunSearchRounds(RaceState& s) {
    static constexpr Int16 dvxs[] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr Int16 dvys[] = {-1, 0, 1, -1, 1, -1, 0, 1};
    SearchRounds result{SearchEnd::FinishExpanded, 0, 0};
    try {
        for (;;) {
            bool changed = false;
            for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
                for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
                    if (s.cells.At(s.curRow, s.curCol, "SearchRoute (cell index)").step == 0) {
                        continue;
                    }
                    if (!literal::HasOpenNeighbour(s)) {
                        continue;
                    }
                    if (s.map.At(s.curRow, s.curCol, "SearchRoute (map index)") == FinishChar) {
                        s.finish = GridPos{s.curRow, s.curCol};
                    }
                    for (int i = 0; i < 8; ++i) {
                        s.dvx = dvxs[i];
                        s.dvy = dvys[i];
                        if (literal::TryMove(s)) {
                            changed = true;
                        }
                    }
                    ++result.expansions;
                }
            }
            ++result.rounds;
            if (s.map.At(s.finish.row, s.finish.col, "SearchRoute (finish map index)") ==
                FinishChar) {
                return result;
            }
            if (!changed) {
                result.end = SearchEnd::Stagnant;
                return result;
            }
        }
    } catch (const RunTimeError& e) {
        const std::string_view site = e.Location();
        if (site == "TryMove (crash log index)") {
            result.end = SearchEnd::CrashLogFull;
        } else if (site == "TryMove (step range)") {
            result.end = SearchEnd::StepLimit;
        } else {
            throw;
        }
    }
    return result;
}

// DrawCell: every pixel of the square through PlotPixel. The square's offsets are worked out for
// each column of it before its pixels, in the order x - 1, y - 1 and the two products, each pixel's
// sums then, and its colour.
inline void DrawCell(RaceState& s, GraphicsKernel& graphics, Int16 x, Int16 y, Int16 colour) {
    const Int16 lastA = Add16(x, s.cellSize, "DrawCell (column loop end)");
    for (int a = x; a <= lastA; ++a) {
        const Int16 lastB = Add16(y, s.cellSize, "DrawCell (row loop end)");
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

// DrawMap over the DrawCell above.
inline void DrawMap(RaceState& s, GraphicsKernel& graphics) {
    for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
        for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
            const char c = s.map.At(s.curRow, s.curCol, "DrawMap (map index)");
            if (c == WallChar) {
                s.colour = 2;
            } else if (c == TrackChar) {
                s.colour = 1;
            } else if (c == SecondTrackChar) {
                s.colour = 14;
            } else if (c == FinishChar) {
                s.colour = 6;
            } else if (c == StartChar) {
                s.colour = 15;
            }
            literal::DrawCell(s, graphics, s.curCol, s.curRow, s.colour);
        }
    }
}

}  // namespace gridrace::literal
