// Tracks built straight into a program state, and whole-grid comparisons, for the search tests.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/race_state.hpp"
#include "test_support.hpp"

namespace gridrace::test {

// A track given as its lines, put into a fresh state as the main sequence leaves it just before
// the search: map, rows and cols, start at the last "S", finish = start, the start cell seeded
// (when there is one) and crashNext 1.
inline std::unique_ptr<RaceState> TrackState(const std::vector<std::string>& lines) {
    auto s = NewState();
    s->crashNext = 1;
    s->rows = static_cast<Int16>(lines.size());
    s->cols = static_cast<Int16>(lines.front().size());
    for (std::size_t r = 0; r < lines.size(); ++r) {
        for (std::size_t c = 0; c < lines[r].size(); ++c) {
            auto row = static_cast<Int16>(r + 1), col = static_cast<Int16>(c + 1);
            s->map.At(row, col, "test") = lines[r][c];
            if (lines[r][c] == StartChar) {
                s->start = GridPos{row, col};
            }
        }
    }
    s->finish = s->start;
    if (s->start.row != 0) {
        s->cells.At(s->start.row, s->start.col, "test").step = 1;
    }
    return s;
}

using CellAt = std::map<std::pair<int, int>, Cell>;

inline std::string Describe(const Cell& c) {
    std::ostringstream out;
    out << int{c.vx} << "," << int{c.vy} << "," << int{c.step} << (c.crashed ? ",crashed" : "");
    return out.str();
}

inline bool Same(const Cell& a, const Cell& b) {
    return a.vx == b.vx && a.vy == b.vy && a.step == b.step && a.crashed == b.crashed;
}

// Every cell of the whole grid that is not as `expected` says (a cell not listed must be zero),
// one line each; empty when all match.
inline std::string CellMismatches(const CellGrid& cells, const CellAt& expected) {
    std::ostringstream out;
    for (int r = 1; r <= GridLimit; ++r) {
        for (int c = 1; c <= GridLimit; ++c) {
            auto it = expected.find({r, c});
            const Cell want = it == expected.end() ? Cell{} : it->second;
            const Cell& got = cells.At(r, c, "test");
            if (!Same(got, want)) {
                out << "(" << r << ", " << c << ") is " << Describe(got) << ", expected "
                    << Describe(want) << "\n";
            }
        }
    }
    return out.str();
}

// The crash log as "vx,vy,row,col" entries up to crashNext - 1, and a note on every entry from
// crashNext on that is not zero.
inline std::vector<std::string> LogEntries(const RaceState& s) {
    std::vector<std::string> entries;
    for (int i = 1; i <= CrashLogCapacity; ++i) {
        const CrashEntry& e = s.crashLog.At(i, "test");
        const bool zero = e.vx == 0 && e.vy == 0 && e.row == 0 && e.col == 0;
        if (i < s.crashNext || !zero) {
            std::ostringstream out;
            out << (i < s.crashNext ? "" : "unwritten entry written: ") << e.vx << "," << e.vy
                << "," << e.row << "," << e.col;
            entries.push_back(out.str());
        }
    }
    return entries;
}

}  // namespace gridrace::test
