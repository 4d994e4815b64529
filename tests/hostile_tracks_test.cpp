// Hostile tracks through the binary: each one ends in its own outcome, exit code and standard
// output exactly, with the route file it should leave.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tracks.hpp"

namespace gridrace {
namespace {

using test::DosLines;
using test::RuntimeErrorLine;
using Lines = std::vector<std::string>;

const Lines kMapA = {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};
const std::string kMapARoute = "1,1\r\n1,2\r\n";

std::string Joined(const Lines& lines, const std::string& end) {
    std::string out;
    for (const std::string& l : lines) {
        out += l + end;
    }
    return out;
}

// `text` with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A megabyte of bytes from a fixed seed: the engine's output is the same everywhere.
std::string RandomBytes() {
    std::mt19937 engine(1);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(engine() & 0xFF);
    }
    return bytes;
}

// 100 x 100: an open field with a wall in every fourth column of every fourth row, the start
// and a finish in opposite corners. More than 1000 of the reached cells crash into those walls,
// and the log fills with their first crashes while the search is still under way: the search
// gives up, and the exact route is traced.
std::string WallGridTrack() {
    Lines grid(100, std::string(100, '.'));
    for (int r = 1; r <= 100; ++r) {
        for (int c = 1; c <= 100; ++c) {
            if (r == 1 || r == 100 || c == 1 || c == 100 || (r % 4 == 0 && c % 4 == 0)) {
                grid[r - 1][c - 1] = 'X';
            }
        }
    }
    grid[1][1] = 'S';
    grid[97][97] = 'C';
    return DosLines(grid);
}

TEST(HostileTracks, EachEndsInItsOutcome) {
    const std::string noStart = RuntimeErrorLine(201, "main program (start cell index)");
    const std::string neighbourIndex =
        RuntimeErrorLine(201, "HasOpenNeighbour (neighbour cell index)");
    const std::string mapIndex = RuntimeErrorLine(201, "LoadMap (map index)");
    const test::ChainTrack chain254 = test::ZigZagChain(255, 254);
    const test::ChainTrack chain255 = test::ZigZagChain(test::ChainCells, 255);
    struct Case {
        const char* name;
        std::string track;
        int exitCode;
        std::string out;
        std::optional<std::string> route;  // empty: no route file may be left
        bool gaveUp = false;  // the search gives up and the exact route is traced
    };
    const Case cases[] = {
        // One row of one cell holding the Ctrl-Z that an empty file reads as: no start.
        {"0 bytes", "", 201, noStart, std::nullopt},
        // Random lines are 128 bytes long on average: one runs past 101 characters.
        {"a megabyte of random bytes", RandomBytes(), 201, mapIndex, std::nullopt},
        {"101 lines", DosLines(Lines(101, "X")), 201,
         RuntimeErrorLine(201, "MeasureMap (row scan index)"), std::nullopt},
        {"102 lines", DosLines(Lines(102, "X")), 201, mapIndex, std::nullopt},
        {"a first line of 101 characters", DosLines({std::string(101, 'X'), "XS.CX"}), 201,
         RuntimeErrorLine(201, "MeasureMap (column scan index)"), std::nullopt},
        {"a line of 102 characters", DosLines({"XXXXX", std::string(102, 'X'), "XXXXX"}), 201,
         mapIndex, std::nullopt},
        // Its extra characters lie outside the map.
        {"a middle line of 101 characters",
         DosLines({"XXXXXX", "XS...X", "X....X" + std::string(95, 'X'), "X...CX", "XXXXXX"}), 0, "",
         kMapARoute},
        // A 0 byte is open track: the route runs through one.
        {"NUL bytes",
         DosLines(
             {"XXXXXX", std::string("XS\0..X", 6), std::string("X.\0\0.X", 6), "X...CX", "XXXXXX"}),
         0, "", kMapARoute},
        // Each line after the first loses its first character to the line end: the start moves
        // to column 1.
        {"CR-only line ends", Joined(kMapA, "\r"), 201, neighbourIndex, std::nullopt},
        // One row of 35 characters: the start lies on row 1.
        {"LF-only line ends", Joined(kMapA, "\n"), 201, neighbourIndex, std::nullopt},
        {"LF-only line ends, 140 bytes", Joined(Lines(20, "XXXXXX"), "\n"), 201, mapIndex,
         std::nullopt},
        // The Ctrl-Z and the "." after it end row 3 ("X." and 0 bytes); ".X" becomes row 4. The
        // route then goes (2, 2), (3, 3), (5, 5).
        {"Ctrl-Z inside a line", DosLines({"XXXXXX", "XS...X", "X.\x1a..X", "X...CX", "XXXXXX"}), 0,
         "", "1,1\r\n2,2\r\n"},
        // After a line end it ends the track: the finish is on the last row, where no move goes.
        {"Ctrl-Z after a line end",
         DosLines({"XXXXXX", "XS...X", "X....X", "X...CX"}) + "\x1aXXXXXX\r\n", 3,
         "No route: the finish cannot be reached.\r\n", std::nullopt},
        {"\"S\" on row 1", DosLines({"XXSXX", "X...X", "X..CX", "XXXXX"}), 201, neighbourIndex,
         std::nullopt},
        {"\"S\" on column 1", DosLines({"XXXXX", "S...X", "X..CX", "XXXXX"}), 201, neighbourIndex,
         std::nullopt},
        {"more than 1000 cells crash", WallGridTrack(), 0, "",
         Joined({"1,1", "1,2", "2,2", "3,3", "4,4", "5,5", "5,5", "5,5", "5,5", "5,5", "5,5",
                 "5,5", "5,5", "5,5", "5,5", "5,5", "5,5", "5,5", "5,5", "5,5", "5,4", "5,5"},
                "\r\n"),
         true},
        {"a route of 254 moves", chain254.track, 0, "", chain254.route},
        // The search gives up at step 256. The exact route follows the chain but takes each of
        // its two turns, three steps of 1,1 or -1,1, as one step and one jump of two cells:
        // 253 moves.
        {"a route of 255 moves", chain255.track, 0, "",
         Replaced(Replaced(chain255.route, "1,1\r\n1,1\r\n1,1\r\n", "1,1\r\n2,2\r\n"),
                  "-1,1\r\n-1,1\r\n-1,1\r\n", "-1,1\r\n-2,2\r\n"),
         true},
        // Squares of 481 pixels: the pixel row of row 69 passes 32767; 68 rows draw.
        {"1 column, 69 rows", DosLines(Lines(69, "X")), 215,
         RuntimeErrorLine(215, "DrawCell (pixel row)"), std::nullopt},
        {"1 column, 68 rows", DosLines(Lines(68, "X")), 201, noStart, std::nullopt},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", c.track);
        // Generous: a run that has not ended by then never will.
        test::ProcessResult r =
            test::RunGridrace({"--headless"}, dir.Path(), {.killAfterSeconds = 300});
        ASSERT_FALSE(r.killed) << c.name << ": did not end";
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err.find("the search gives up") != std::string::npos, c.gaveUp)
            << c.name << ": " << r.err;
        if (c.route) {
            EXPECT_EQ(test::ReadFile(dir / "vystup.out"), *c.route) << c.name;
        } else {
            EXPECT_FALSE(test::FileExists(dir / "vystup.out")) << c.name;
        }
    }
}

}  // namespace
}  // namespace gridrace
