// Expected screens for the drawing tests, built from pixel rectangles, and a whole-screen
// comparison that names the first pixel that differs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.hpp"

namespace gridrace::test {

// A black screen.
inline std::unique_ptr<Screen> BlackScreen() {
    return std::make_unique<Screen>();
}

// Colour of a map character that has one of its own.
inline std::uint8_t MapColour(char c) {
    switch (c) {
        case 'X':
            return 2;
        case '.':
            return 1;
        case ':':
            return 14;
        case 'C':
            return 6;
        case 'S':
            return 15;
        default:
            ADD_FAILURE() << "no colour of its own: '" << c << "'";
            return 0;
    }
}

// Fills the square of the cell in `row`, `col` as it should look: cellSize + 1 pixels each way at
// a pitch of cellSize + 1, starting at pixel 1, cut off at the screen's edges.
inline void PaintSquare(Screen& screen, int cellSize, int row, int col, std::uint8_t colour) {
    const int pitch = cellSize + 1;
    const int top = (row - 1) * pitch + 1, left = (col - 1) * pitch + 1;
    for (int y = std::max(top, 0); y < std::min(top + pitch, ScreenHeight); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + pitch, ScreenWidth); ++x) {
            screen.pixels[y][x] = colour;
        }
    }
}

// The screen of a map whose lines are all of one length and hold only the five coloured
// characters, in squares of `cellSize` (by default 480 div the line length).
inline std::unique_ptr<Screen> MapScreen(const std::vector<std::string>& lines, int cellSize = 0) {
    const std::size_t cols = lines.front().size();
    if (cellSize == 0) {
        cellSize = 480 / static_cast<int>(cols);
    }
    auto screen = BlackScreen();
    for (std::size_t r = 0; r < lines.size(); ++r) {
        EXPECT_EQ(lines[r].size(), cols) << "line " << r + 1 << " of the expected map";
        for (std::size_t c = 0; c < lines[r].size(); ++c) {
            PaintSquare(*screen, cellSize, static_cast<int>(r) + 1, static_cast<int>(c) + 1,
                        MapColour(lines[r][c]));
        }
    }
    return screen;
}

// Every pixel equal (left of pixel column `right`: the map without the panel beside it);
// otherwise the first one that differs, row by row, and how many do.
inline ::testing::AssertionResult SameScreen(const Screen& actual, const Screen& expected,
                                             int right = ScreenWidth) {
    long differ = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < right; ++x) {
            if (actual.pixels[y][x] != expected.pixels[y][x]) {
                if (differ++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differ == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (x " << firstX << ", y " << firstY << ") is "
           << int{actual.pixels[firstY][firstX]} << ", expected "
           << int{expected.pixels[firstY][firstX]} << "; " << differ << " pixels differ";
}

}  // namespace gridrace::test
