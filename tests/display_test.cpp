// The map on the in-memory screen: squares, colours, drawing order, clipping and the 16-bit
// checks of the square arithmetic.
#include "display/display.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "screen_support.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using test::PaintSquare;
using test::SameScreen;

// A program state holding `lines` as its map, measured as the loader would (cols the longest
// line, cellSize 480 div cols), and a started in-memory screen.
struct Drawing {
    std::unique_ptr<RaceState> state = test::NewState();
    HeadlessAdapter adapter;
    std::unique_ptr<GraphicsKernel> kernel = std::make_unique<GraphicsKernel>(&adapter);

    explicit Drawing(const std::vector<std::string>& lines) {
        RaceState& s = *state;
        kernel->InitGraph(s.graphDriver, s.graphMode, "");
        for (std::size_t r = 0; r < lines.size(); ++r) {
            for (std::size_t c = 0; c < lines[r].size(); ++c) {
                s.map.At(static_cast<long>(r) + 1, static_cast<long>(c) + 1, "test map") =
                    lines[r][c];
            }
            s.cols = std::max(s.cols, static_cast<Int16>(lines[r].size()));
        }
        s.rows = static_cast<Int16>(lines.size());
        s.cellSize = static_cast<Int16>(ScreenSpan / s.cols);
    }

    test::Outcome Draw() {
        return test::Capture([&] { DrawMap(*state, *kernel); });
    }
    test::Outcome Paint(Int16 x, Int16 y, Int16 colour) {
        return test::Capture([&] { DrawCell(*state, *kernel, x, y, colour); });
    }
    const Screen& screen() const { return kernel->GetScreen(); }
};

// rows x cols: walls round the edge, the start at (2, 2), a finish at (rows - 1, cols - 1), and
// a checkerboard of "." and ":" between, so that a square one row or column off shows.
std::vector<std::string> Track(int rows, int cols) {
    std::vector<std::string> lines(rows, std::string(cols, 'X'));
    for (int r = 2; r < rows; ++r) {
        for (int c = 2; c < cols; ++c) {
            lines[r - 1][c - 1] = (r + c) % 2 == 0 ? ':' : '.';
        }
    }
    lines[1][1] = 'S';
    lines[rows - 2][cols - 2] = 'C';
    return lines;
}

struct Probe {
    int x, y;
    int colour;
};

void ExpectPixels(const Screen& screen, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        EXPECT_EQ(int{screen.pixels[p.y][p.x]}, p.colour)
            << "pixel (x " << p.x << ", y " << p.y << ")";
    }
}

TEST(PlotPixel, DrawsOnTheScreenAndDropsPixelsOutsideIt) {
    HeadlessAdapter adapter;
    auto kernel = std::make_unique<GraphicsKernel>(&adapter);
    Int16 driver = 0, mode = 0;
    kernel->InitGraph(driver, mode, "");
    auto expected = test::BlackScreen();
    ASSERT_TRUE(SameScreen(kernel->GetScreen(), *expected)) << "after start-up";

    const struct {
        Int16 x, y;
    } outside[] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {32767, 32767}, {-32768, -32768}};
    for (const auto& p : outside) {
        kernel->PlotPixel(p.x, p.y, 15);
    }
    kernel->PlotPixel(0, 0, 1);
    kernel->PlotPixel(639, 479, 2);
    kernel->PlotPixel(639, 0, 0x1F);  // only the low four bits are a colour
    expected->pixels[0][0] = 1;
    expected->pixels[479][639] = 2;
    expected->pixels[0][639] = 15;
    EXPECT_TRUE(SameScreen(kernel->GetScreen(), *expected));
}

TEST(DrawMap, ScreensOfWholeMaps) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"the five-line example, cellSize 80", {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"}},
        {"20 x 20, cellSize 24, row 20 cut at pixel row 479", Track(20, 20)},
        {"100 x 100, cellSize 4, rows 97 to 100 below the screen", Track(100, 100)},
        {"more rows than columns run off the bottom", Track(100, 20)},
        {"one row of 100", {std::string(50, '.') + std::string(50, ':')}},
        {"one cell, cellSize 480: 481 wide, cut at pixel row 479", {"S"}},
    };
    for (const auto& c : cases) {
        Drawing d(c.lines);
        test::Outcome o = d.Draw();
        ASSERT_FALSE(o.halted) << c.name << ": " << o.output;
        EXPECT_TRUE(SameScreen(d.screen(), *test::MapScreen(c.lines))) << c.name;
    }
}

TEST(DrawMap, TwentyColumnsAreSquaresOf25Pixels) {
    // Cell (row r, column c) covers pixel columns 25c - 24 to 25c and pixel rows 25r - 24 to 25r.
    Drawing d(Track(20, 20));
    ASSERT_FALSE(d.Draw().halted);
    ExpectPixels(d.screen(), {
                                 {0, 0, 0},     {0, 30, 0},    {30, 0, 0},     // never drawn
                                 {1, 1, 2},     {25, 25, 2},                   // (1, 1) wall
                                 {26, 26, 15},  {50, 50, 15},                  // (2, 2) start
                                 {25, 26, 2},   {51, 50, 1},   {50, 51, 1},    // its neighbours
                                 {475, 475, 6},                                // (19, 19) finish
                                 {476, 475, 2}, {475, 476, 2}, {30, 476, 2},   // row 20 begins
                                 {30, 479, 2},  {500, 479, 2},                 // bottom line
                                 {500, 30, 2},  {501, 30, 0},  {501, 479, 0},  // right edge
                             });
}

TEST(DrawMap, HundredColumnsShowRow96InPart) {
    // Squares of 5 x 5: row 95 is pixel rows 471 to 475, row 96 starts at 476 and loses its
    // fifth pixel row; the map is 500 pixels wide.
    Drawing d(Track(100, 100));
    ASSERT_FALSE(d.Draw().halted);
    ExpectPixels(d.screen(), {
                                 {6, 475, 1},
                                 {6, 471, 1},
                                 {6, 470, 14},  // (95, 2)
                                 {6, 476, 14},
                                 {6, 479, 14},
                                 {11, 479, 1},  // (96, 2), (96, 3)
                                 {496, 479, 2},
                                 {500, 479, 2},
                                 {501, 479, 0},  // (96, 100)
                             });
}

TEST(DrawMap, OtherCharactersTakeTheColourDrawnBeforeThem) {
    // Column by column, each column from the top: the top cell of a column follows the bottom
    // cell of the column to its left.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::vector<std::uint8_t>> colours;  // [row][col]
    } cases[] = {
        {"the 2 x 2 example", {"X?", "S."}, {{2, 15}, {15, 1}}},
        {"black until a coloured cell is drawn", {"?X", " ."}, {{0, 2}, {0, 1}}},
        {"lower-case x, and the zero byte after a short line", {".x", ":"}, {{1, 14}, {14, 14}}},
        {"finish brown, then carried", {"C", "\x1a"}, {{6}, {6}}},
    };
    for (const auto& c : cases) {
        Drawing d(c.lines);
        ASSERT_FALSE(d.Draw().halted) << c.name;
        auto expected = test::BlackScreen();
        for (std::size_t r = 0; r < c.colours.size(); ++r) {
            for (std::size_t col = 0; col < c.colours[r].size(); ++col) {
                PaintSquare(*expected, d.state->cellSize, static_cast<int>(r) + 1,
                            static_cast<int>(col) + 1, c.colours[r][col]);
            }
        }
        EXPECT_TRUE(SameScreen(d.screen(), *expected)) << c.name;
        EXPECT_EQ(d.state->colour, c.colours.back().back()) << c.name << ": colour left behind";
    }
}

TEST(DrawMap, WholeMapIsTheSquaresOneByOneInColumnOrder) {
    // Against DrawCell called cell by cell in DrawMap's order, from the same starting colour:
    // the same screen, and the counters and the colour left as that loop leaves them.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        Int16 colour;  // before drawing
    } cases[] = {
        {"mixed characters, 7 columns", {"X?.:CS", "?x\x1a..X:", "S", ".::C..?"}, 0},
        {"a colour kept from before drawing, only its low four bits shown", {"??", "?X"}, 300},
        {"101 x 101, past the map's own bounds",
         std::vector<std::string>(101, std::string(101, ':')), 0},
        {"more rows than the screen holds", Track(100, 7), 0},
    };
    for (const auto& c : cases) {
        Drawing whole(c.lines);
        Drawing single(c.lines);
        whole.state->colour = c.colour;
        single.state->colour = c.colour;
        ASSERT_FALSE(whole.Draw().halted) << c.name;
        RaceState& s = *single.state;
        for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
            for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
                const char ch = s.map.At(s.curRow, s.curCol, "test map");
                s.colour = ch == 'X' || ch == '.' || ch == ':' || ch == 'C' || ch == 'S'
                               ? static_cast<Int16>(test::MapColour(ch))
                               : s.colour;
                ASSERT_FALSE(single.Paint(s.curCol, s.curRow, s.colour).halted) << c.name;
            }
        }
        EXPECT_TRUE(SameScreen(whole.screen(), single.screen())) << c.name;
        EXPECT_EQ(whole.state->colour, s.colour) << c.name;
        EXPECT_EQ(whole.state->curRow, s.curRow) << c.name;
        EXPECT_EQ(whole.state->curCol, s.curCol) << c.name;
    }
}

TEST(DrawCell, RedRepaintsOneSquareAndLeavesColourAlone) {
    const std::vector<std::string> lines{"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};
    Drawing d(lines);
    ASSERT_FALSE(d.Draw().halted);
    ASSERT_EQ(d.state->colour, Green);  // the last cell drawn, (5, 6)

    auto expected = test::MapScreen(lines);
    PaintSquare(*expected, 80, 4, 5, Red);
    for (int time = 1; time <= 2; ++time) {
        ASSERT_FALSE(d.Paint(5, 4, Red).halted);
        EXPECT_TRUE(SameScreen(d.screen(), *expected)) << "painted " << time << " times";
        EXPECT_EQ(d.state->colour, Green);
    }
}

TEST(DrawMap, OneColumnOverflowsWhileRow69IsDrawn) {
    // cellSize 480: row 69 starts at pixel row 68 * 480 + 69, and its pixel row 68 * 480 + 128
    // passes 32767. Only row 1 is on the screen.
    auto expected = test::BlackScreen();
    PaintSquare(*expected, 480, 1, 1, Green);
    const struct {
        int rows;
        bool stops;
    } cases[] = {{68, false}, {69, true}, {100, true}};
    for (const auto& c : cases) {
        Drawing d(std::vector<std::string>(c.rows, "X"));
        test::Outcome o = d.Draw();
        EXPECT_TRUE(SameScreen(d.screen(), *expected)) << c.rows << " rows";
        if (!c.stops) {
            EXPECT_FALSE(o.halted) << c.rows << " rows: " << o.output;
            continue;
        }
        EXPECT_EQ(o.exitCode, 215) << c.rows << " rows";
        EXPECT_EQ(o.output, "Runtime error 215 at DrawCell (pixel row).\r\n") << c.rows << " rows";
        EXPECT_EQ(d.state->curRow, 69) << c.rows << " rows";
        EXPECT_EQ(d.state->curCol, 1) << c.rows << " rows";
    }
}

TEST(DrawCell, ChecksItsArithmeticInOrder) {
    const struct {
        Int16 x, y, cellSize, colour;
        int code;  // 0: no stop
        const char* location;
    } cases[] = {
        {32767, 32767, 0, 2, 0, ""},  // both loops end at 32767 after one pixel, off the screen
        {32767, 1, 1, 2, 215, "DrawCell (column loop end)"},
        {1, 32767, 1, 2, 215, "DrawCell (row loop end)"},
        {-32768, 1, 0, 2, 215, "DrawCell (x - 1)"},
        {1, -32768, 0, 2, 215, "DrawCell (y - 1)"},
        {100, -32768, 400, 2, 215, "DrawCell (y - 1)"},  // before the column offset's overflow
        {100, 1, 400, 2, 215, "DrawCell (column offset)"},
        {1, 100, 400, 2, 215, "DrawCell (row offset)"},
        {69, 1, 480, 2, 215, "DrawCell (pixel column)"},
        {1, 69, 480, 2, 215, "DrawCell (pixel row)"},
        {1, 1, 4, -1, 201, "DrawCell (colour)"},
    };
    for (const auto& c : cases) {
        Drawing d({"X"});
        d.state->cellSize = c.cellSize;
        test::Outcome o = d.Paint(c.x, c.y, c.colour);
        const std::string name = "DrawCell(" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                                 ", " + std::to_string(c.colour) + "), cellSize " +
                                 std::to_string(c.cellSize);
        EXPECT_EQ(o.halted ? o.exitCode : 0, c.code) << name;
        EXPECT_EQ(o.location, c.location) << name;
        EXPECT_TRUE(SameScreen(d.screen(), *test::BlackScreen())) << name;
    }
}

TEST(DrawMap, FailedGraphicsStopsAtTheFirstPixel) {
    auto s = test::NewState();
    s->rows = 1;
    s->cols = 1;
    s->cellSize = 480;
    s->map.At(1, 1, "test map") = 'X';
    GraphicsKernel kernel(nullptr);
    kernel.InitGraph(s->graphDriver, s->graphMode, "");
    test::Outcome o = test::Capture([&] { DrawMap(*s, kernel); });
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.output, "BGI Error: Graphics not initialized (use InitGraph)\r\n");
}

}  // namespace
}  // namespace gridrace
