// What the screen tells besides the map: the kernel's text, the squares that show the whole
// track with room for the panel, and the panel's lines in a wide and a narrow column.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "display/panel.hpp"
#include "platform/font.hpp"
#include "platform/graphics.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

struct Kernel {
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    Kernel() {
        Int16 driver = DetectDriver, mode = 0;
        kernel.InitGraph(driver, mode, "");
    }
    int At(int x, int y) const { return kernel.GetScreen().pixels[y][x]; }
};

// The glyph's pixels in the text's colour, the rest of the cell as it was; one cell a
// character; pixels past the screen's edge dropped.
TEST(OutTextXY, DrawsTheGlyphsPixelsAloneAndClipsAtTheEdge) {
    Kernel k;
    k.kernel.FillRect(0, 0, 100, 30, 3);
    k.kernel.OutTextXY(10, 10, "AT", 15);
    // "A": the top row .###. and the crossbar ##### on the fourth row, one column in.
    const std::string top = ".###.", bar = "#####";
    for (int col = 0; col < GlyphColumns; ++col) {
        EXPECT_EQ(k.At(10 + GlyphLeft + col, 10), top[col] == '#' ? 15 : 3) << col;
        EXPECT_EQ(k.At(10 + GlyphLeft + col, 13), bar[col] == '#' ? 15 : 3) << col;
        // "T" one cell on: its top row whole.
        EXPECT_EQ(k.At(10 + CharWidth + GlyphLeft + col, 10), 15) << col;
    }
    EXPECT_EQ(k.At(10, 10), 3) << "the cell's first column is no part of the glyph";
    EXPECT_EQ(k.At(10 + GlyphLeft + 2, 11), 3) << "inside the A";

    k.kernel.OutTextXY(ScreenWidth - 3, ScreenHeight - 2, "W", 14);
    k.kernel.OutTextXY(-20, -5, "W", 14);
    EXPECT_EQ(k.At(ScreenWidth - 2, ScreenHeight - 2), 14);
}

// Every printable character has a glyph of its own (a copied or missing row would make two
// alike), and only the blank is empty; anything else shows as a box.
TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
    std::set<std::vector<int>> seen;
    for (char c = FirstPrintable; c <= LastPrintable; ++c) {
        const Glyph& glyph = GlyphOf(c);
        std::vector<int> rows(std::begin(glyph.rows), std::end(glyph.rows));
        EXPECT_TRUE(seen.insert(rows).second) << "'" << c << "' looks like another character";
        int pixels = 0;
        for (int row : rows) {
            pixels += __builtin_popcount(static_cast<unsigned>(row));
        }
        EXPECT_EQ(pixels == 0, c == ' ') << "'" << c << "'";
    }
    EXPECT_NE(GlyphOf('\t').rows[0], 0);
    EXPECT_EQ(GlyphOf('\t').rows[0], GlyphOf('\x7f').rows[0]);
}

// The fitted squares: every row and column on the screen, a panel of at least 136 pixels free
// on the right, and no larger square would do.
TEST(FitCellSize, TheLargestSquaresThatShowTheWholeTrackAndThePanel) {
    struct Case {
        int rows, cols, cellSize;
    };
    const Case cases[] = {
        {1, 1, 478}, {100, 100, 3}, {3, 100, 4}, {100, 3, 3}, {40, 60, 7}, {20, 20, 22},
        {100, 14, 3}, {6, 9, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        RaceState s{};
        s.rows = static_cast<Int16>(c.rows);
        s.cols = static_cast<Int16>(c.cols);
        s.cellSize = FitCellSize(s.rows, s.cols);
        EXPECT_EQ(s.cellSize, c.cellSize);
        const Square last = SquareOf(s, c.cols, c.rows);
        EXPECT_LE(last.top + last.size - 1, ScreenHeight - 1);
        EXPECT_GE(PanelArea(s).x1 - PanelArea(s).x0 + 1, PanelMinWidth);
        EXPECT_EQ(PanelArea(s).x0, last.left + last.size);
        EXPECT_EQ(FirstRowOffScreen(s), 0);
        EXPECT_EQ(RowsOffScreenNotice(s), "");
        const int pitch = s.cellSize + 2;  // one pixel more
        EXPECT_TRUE(c.rows * pitch > ScreenHeight - 1 || c.cols * pitch > ScreenWidth - 1 - PanelMinWidth);
    }
}

TEST(RowsOffScreenNotice, NamesTheRowsBelowTheScreen) {
    RaceState s{};
    s.rows = 100;
    s.cols = 100;
    s.cellSize = 4;  // 480 div 100: rows 96 to 100 are cut off or below
    EXPECT_EQ(RowsOffScreenNotice(s), "rows 96 to 100 lie below the screen; --fit shows them");
    s.rows = 96;
    EXPECT_EQ(RowsOffScreenNotice(s), "row 96 lies below the screen; --fit shows it");
    s.rows = 95;
    EXPECT_EQ(RowsOffScreenNotice(s), "");
}

// A wide panel shows the words, wrapped at spaces, a swatch before a legend's text; a narrow
// one (the squares MeasureMap sizes, 63 pixels at the least) the figures alone.
TEST(Panel, WideShowsWordsAndNarrowTheFigures) {
    const std::vector<PanelLine> lines{
        Figure("moves    12", "m 12"),
        Words("a line of words that is too long for one line"),
        Legend(13, "car"),
    };
    std::vector<std::string> wide, narrow;
    for (const PanelLine& line : LayOutPanel(lines, PanelMinWidth)) {
        wide.push_back(line.text);
    }
    for (const PanelLine& line : LayOutPanel(lines, 63)) {
        narrow.push_back(line.text);
    }
    EXPECT_EQ(wide, (std::vector<std::string>{"moves    12", "a line of words", "that is too long",
                                              "for one line", "car"}));
    EXPECT_EQ(LayOutPanel(lines, PanelMinWidth).back().swatch, 13);
    EXPECT_EQ(narrow, std::vector<std::string>{"m 12"});

    // Drawn in the column right of the map, over black, and nothing left of it.
    Kernel k;
    RaceState s{};
    s.rows = 10;
    s.cols = 10;
    s.cellSize = FitCellSize(s.rows, s.cols);
    k.kernel.FillRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, 1);
    ShowPanel(s, k.kernel, lines);
    const PixelRect area = PanelArea(s);
    int lit = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const int colour = k.At(x, y);
            if (x < area.x0) {
                ASSERT_EQ(colour, 1) << x << ", " << y;
            } else {
                lit += colour != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(lit, 100);
}

}  // namespace
}  // namespace gridrace
