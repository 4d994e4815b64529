/*
 * Checks how map files, well formed or not, become a grid with its size, cell size and start cell.
 * Cases go through Load, which writes the bytes to a temporary file and calls LoadMap, MeasureMap
 * and FindStart in that order on one state; the later phases need the grid that LoadMap filled,
 * and a stop in one phase leaves the rest undone. The last test calls LoadMap alone to look at the
 * line lengths it hands back. A stop comes back as data in the outcome, so the state it left can
 * be inspected too.
 */
#include "map/map_loader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;

struct Loaded {
    test::Outcome outcome;
    std::unique_ptr<RaceState> state;
};

// Writes `bytes` as a map file and runs the three loading phases on a fresh state.
Loaded Load(const std::string& bytes) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", bytes);
    Loaded l{{}, test::NewState()};
    RaceState& s = *l.state;
    // A stop inside the lambda ends the phases but not the test: the state lives outside it and
    // keeps what had been stored up to then.
    l.outcome = test::Capture([&] {
        Assign(s.textFile, dir / "mapa11.txt");
        Reset(s.textFile);
        LoadMap(s);
        MeasureMap(s);
        FindStart(s);
    });
    return l;
}

std::string Repeat(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += line + "\r\n";
    }
    return out;
}

TEST(MapLoader, MeasuresTheMapAndFindsTheStart) {
    const std::string base = DosLines({"XXXXX", "XS.CX", "XXXXX"});
    struct Case {
        const char* name;
        std::string bytes;
        Int16 rows, cols, cellSize;
        GridPos start;
    };
    // The width is the longer of the first and the last line; a middle line does not count.
    // cellSize is 480 div the width, so 7 columns give 68 and 100 give 4. The first character of a
    // line is stored whatever it is, which turns the CR and LF of an empty line into cells: in the
    // joined line CR, LF and X come first and S lands in column 4.
    const Case cases[] = {
        {"three lines of five", base, 3, 5, 96, {2, 2}},
        {"no line end after the last line", base.substr(0, base.size() - 2), 3, 5, 96, {2, 2}},
        {"Ctrl-Z after the last line end", base + "\x1a" + "garbage", 3, 5, 96, {2, 2}},
        {"two starts: the later one wins", DosLines({"XXXXX", "XS.SX", "XSXXX"}), 3, 5, 96, {3, 2}},
        {"empty file: one Ctrl-Z cell, no start", "", 1, 1, 480, {0, 0}},
        {"empty line inside joins two lines", DosLines({"XXXXX", "", "XS.CX"}), 2, 7, 68, {2, 4}},
        {"empty line at the end adds a row", base + "\r\n", 4, 5, 96, {2, 2}},
        {"first line shorter than the last", DosLines({"XXX", "XS.CX", "XXXXXX"}), 3, 6, 80, {2, 2}},
        {"middle line longer than both", DosLines({"XXX", "XS.CXXXX", "XXX"}), 3, 3, 160, {2, 2}},
        {"zero byte in the first line beyond the last line's length",
         DosLines({std::string("XXXX\0XXX", 8), "XSX"}), 2, 4, 120, {2, 2}},
        {"CR-only line ends lose each next line's first character", "XXXX\rXS.C\rXXXX\r", 3, 4,
         120, {2, 1}},
        {"LF-only line ends make one row", "XS\nXX\n", 1, 6, 80, {1, 2}},
        {"Ctrl-Z inside a line ends it", DosLines({"XS\x1a" "ABCX"}), 2, 3, 160, {1, 2}},
        {"100 lines of 100", Repeat(std::string(99, 'X') + "S", 100), 100, 100, 4, {100, 100}},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.bytes);
        ASSERT_FALSE(l.outcome.halted) << c.name << ": " << l.outcome.output;
        const RaceState& s = *l.state;
        EXPECT_EQ(s.rows, c.rows) << c.name;
        EXPECT_EQ(s.cols, c.cols) << c.name;
        EXPECT_EQ(s.cellSize, c.cellSize) << c.name;
        EXPECT_EQ(s.start.row, c.start.row) << c.name;
        EXPECT_EQ(s.start.col, c.start.col) << c.name;
    }
}

TEST(MapLoader, WhatTheOddLineEndsLeaveInTheGrid) {
    Loaded empty = Load(DosLines({"XX", "", "SC"}));
    EXPECT_EQ(empty.state->map.At(2, 1, "t"), '\r');
    EXPECT_EQ(empty.state->map.At(2, 2, "t"), '\n');
    EXPECT_EQ(empty.state->map.At(2, 3, "t"), 'S');

    Loaded crOnly = Load("XXXX\rAB.C\r");
    EXPECT_EQ(crOnly.state->map.At(2, 1, "t"), 'B');  // 'A' was skipped as a line end

    Loaded nothing = Load("");
    EXPECT_EQ(nothing.state->map.At(1, 1, "t"), '\x1a');

    Loaded ctrlZ = Load(DosLines({"XS\x1a" "ABCX"}));
    EXPECT_EQ(ctrlZ.state->map.At(2, 1, "t"), 'B');  // Ctrl-Z and 'A' skipped as the line end
}

TEST(MapLoader, StopsWhereTheGridEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* location;
    };
    // Lines and columns up to 101 can be stored, but the scans of MeasureMap look for the empty
    // cell after the last one, so a full 101 sends them to index 102. A lone LF is an ordinary
    // character: 50 + 1 + 50 = 101 bytes load as one row and fail in the column scan, while 51 + 1
    // + 50 = 102 already fail in LoadMap.
    const Case cases[] = {
        {"102 characters in a middle line",
         DosLines({"XXX", std::string(102, 'X'), "XXX"}), "LoadMap (map index)"},
        {"102 lines", Repeat("XS", 102), "LoadMap (map index)"},
        {"101 lines", Repeat("XS", 101), "MeasureMap (row scan index)"},
        {"first line of 101", DosLines({std::string(101, 'X'), "XS"}),
         "MeasureMap (column scan index)"},
        {"last line of 101", DosLines({"XS", std::string(101, 'X')}),
         "MeasureMap (column scan index)"},
        {"LF-only file of 101 bytes", std::string(50, 'X') + "\n" + std::string(50, 'X'),
         "MeasureMap (column scan index)"},
        {"LF-only file of 102 bytes", std::string(51, 'X') + "\n" + std::string(50, 'X'),
         "LoadMap (map index)"},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.bytes);
        EXPECT_TRUE(l.outcome.halted) << c.name;
        EXPECT_EQ(l.outcome.exitCode, 201) << c.name;
        EXPECT_EQ(l.outcome.location, c.location) << c.name;
    }
    // A middle line of 101 characters still fits the grid.
    Loaded fits = Load(DosLines({"XXX", std::string(101, 'X'), "XSX"}));
    EXPECT_FALSE(fits.outcome.halted) << fits.outcome.output;
    // The long line is neither first nor last, so no column scan runs along it.
    EXPECT_EQ(fits.state->cols, 3);
}

TEST(MapLoader, StopsAfterTheOffendingCharacterWasRead) {
    // The 102nd character is read before the check fails: the position of the file has moved
    // past it.
    Loaded l = Load(DosLines({std::string(102, 'X')}));
    ASSERT_EQ(l.outcome.exitCode, 201);
    // The column is advanced before the check, so it shows the refused 102 while column 101 holds
    // the last stored character.
    EXPECT_EQ(l.state->curCol, 102);
    EXPECT_EQ(l.state->curRow, 1);
    EXPECT_EQ(l.state->map.At(1, 101, "t"), 'X');
}

TEST(MapLoader, NotesTheCharactersItStoredForEachLine) {
    struct Case {
        const char* name;
        std::string bytes;
        LineLengths lengths;
    };
    const Case cases[] = {
        {"two lines", DosLines({"XXXX", "XS"}), {4, 2}},
        {"an empty line: its CR and LF are stored", DosLines({"XX", "", "XXX"}), {2, 5}},
        {"Ctrl-Z inside a line", "XX\x1aZYYY\r\n", {2, 3}},
        {"empty file: one Ctrl-Z cell", "", {1}},
        // The stops: a line of 102 characters, a 102nd line begun.
        {"a line too long", DosLines({"XX", std::string(102, 'X')}), {2, 101}},
        {"too many lines", Repeat("X", 102), [] {
             // Parentheses give 101 entries of 1; braces would give the two entries 101 and 1. The
             // 0 is the 102nd line, whose entry exists before its first character is refused.
             LineLengths begun(101, 1);
             begun.push_back(0);
             return begun;
         }()},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", c.bytes);
        auto s = test::NewState();
        LineLengths lengths;
        // The outcome is dropped on purpose, as two cases stop; the lengths are declared outside
        // the lambda to be compared even then.
        test::Capture([&] {
            Assign(s->textFile, dir / "mapa11.txt");
            Reset(s->textFile);
            LoadMap(*s, &lengths);
        });
        EXPECT_EQ(lengths, c.lengths) << c.name;
    }
}

}  // namespace
}  // namespace gridrace
