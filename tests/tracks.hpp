// Tracks built for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "driver/race_state.hpp"

namespace gridrace::test {

// A track whose one route is a chain of single diagonal steps along a corridor one cell wide:
// down columns 2 and 3, up columns 6 and 7, down columns 10 and 11, of a track of 100 rows and
// 14 columns, everything else a wall. The corridor turns at every cell and two wall columns lie
// between its runs, so every move but the chain's next step ends on a wall, outside the bounds
// or on a cell reached before: the car crashes at every cell and leaves it from a standstill,
// and no move skips a cell. Cell i of the chain is reached after exactly i moves, with step
// i + 1.
struct ChainTrack {
    std::string track;  // the map file, CR LF line ends
    std::string route;  // the route file of the moves from the start to the finish
};

inline constexpr int ChainCells = 284;

// The first `cells` cells of the chain are open, "S" on cell 0 and "C" on cell `finish`. When the
// finish is the chain's last open cell, the cell straight below it is open too. No move of the
// chain lands there, so the finish keeps an open neighbour and is expanded.
inline ChainTrack ZigZagChain(int cells, int finish) {
    std::vector<GridPos> chain;
    auto run = [&](int from, int to, int evenCol) {
        for (int r = from; r != to + (to > from ? 1 : -1); r += to > from ? 1 : -1) {
            chain.push_back(GridPos{static_cast<Int16>(r), static_cast<Int16>(evenCol + r % 2)});
        }
    };
    run(2, 95, 2);
    chain.insert(chain.end(), {{96, 4}, {97, 5}});
    run(96, 5, 6);
    chain.insert(chain.end(), {{4, 8}, {3, 9}});
    run(4, 97, 10);
    chain.resize(static_cast<std::size_t>(cells));

    std::vector<std::string> grid(100, std::string(14, 'X'));
    auto at = [&](GridPos p) -> char& {
        return grid[static_cast<std::size_t>(p.row - 1)][static_cast<std::size_t>(p.col - 1)];
    };
    for (GridPos p : chain) {
        at(p) = '.';
    }
    at(chain.front()) = 'S';
    const GridPos end = chain[static_cast<std::size_t>(finish)];
    at(end) = 'C';
    if (finish == cells - 1) {
        at(GridPos{static_cast<Int16>(end.row + 1), end.col}) = '.';
    }

    ChainTrack t;
    for (const std::string& line : grid) {
        t.track += line + "\r\n";
    }
    for (std::size_t i = 1; i <= static_cast<std::size_t>(finish); ++i) {
        t.route += std::to_string(chain[i].row - chain[i - 1].row) + "," +
                   std::to_string(chain[i].col - chain[i - 1].col) + "\r\n";
    }
    return t;
}

}  // namespace gridrace::test
