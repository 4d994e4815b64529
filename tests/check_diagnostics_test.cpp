// gridrace --check in process: one small broken track for each finding, and how the run ends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check/track_check.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;

// One run of the check, seen twice: the result as values, and the text made from it, split by
// kind. Each list keeps the order of its own lines, but how the two were interleaved is lost, so a
// test that cares whether diagnostics come before the summary has to compare the whole FormatCheck
// text, as the missing-file test does.
struct Checked {
    CheckResult result;
    std::vector<std::string> diagnostics;  // the lines in compiler form
    std::vector<std::string> summary;      // the lines after them
};

// Writes `bytes` as "t.txt" and checks it.
Checked Check(const std::string& bytes) {
    // The directory has to live through the CheckTrack call below, which opens the file by its
    // path. A fresh one for each call keeps the cases apart, though they all use the same file
    // name.
    test::TempDir dir;
    test::WriteFile(dir / "t.txt", bytes);
    // Braces fill the members in declaration order, so `result` must stay first in Checked; the
    // two lists start empty and are filled by the loop.
    Checked c{CheckTrack(dir / "t.txt"), {}, {}};
    // FormatCheck gets the bare name and not the temporary path, so the expected texts are the
    // same wherever the directory lies.
    std::istringstream lines(FormatCheck("t.txt", c.result));
    for (std::string line; std::getline(lines, line);) {
        // Tells the two kinds apart by one character. "t.txt" takes indexes 0 to 4 and its colon
        // index 5, so index 6 is a digit in "t.txt:2:4: warning" and a space in "t.txt: route of 2
        // moves". The index is tied to a name of five characters: another name in the FormatCheck
        // call needs another index here. The size test comes first so that a short line is never
        // read past its end and counts as summary.
        const bool positioned = line.size() > 6 && std::isdigit(line[6]);
        (positioned ? c.diagnostics : c.summary).push_back(line);
    }
    return c;
}

// Makes one string of a list, so that a mismatch is reported as one multi-line text with its
// differing lines. The newline follows each element instead of standing between them: an empty
// list gives "", while a list holding one empty line gives "\n", and the two stay distinct.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l + "\n";
    }
    return out;
}

// Adds no line end of its own; callers put the one under test into `bytes`. Repeat("XXXXX\r\n",
// 102) is therefore 102 lines in 714 bytes. Zero or fewer times gives an empty string.
std::string Repeat(const std::string& bytes, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += bytes;
    }
    return out;
}

// The five-line track with a route of two moves: start (2, 2), finish (4, 5).
const std::vector<std::string> kGood = {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};

// The search admits (1, 3) in its first round, before it has expanded the finish.
const std::vector<std::string> kRowOneReached = {"XX.XXXX", "XS....X", "X.....X", "X.....X",
                                                 "X.....X", "X....CX", "XXXXXXX"};

TEST(CheckDiagnostics, EachBrokenTrackGetsItsFindings) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because some cases hold NUL bytes. Those literals are
        // built with an explicit length, as in std::string("XS.\0.X", 6); without it the text
        // would end at the first NUL and the case would test a shorter line.
        std::string bytes;
        // The whole list in output order, by line and then by column; a finding too many fails the
        // case just as a missing one does. An empty list demands that the track gives no
        // diagnostics at all.
        std::vector<std::string> expected;
    };
    // The common tail of the start errors, for a start on the first column as well as on the first
    // row. It begins with its own colon, since it is appended directly to the words before it.
    const std::string kRow1Stop =
        ": the search looks past the map's edge here and stops with run-time error 201 in its "
        "first round";
    // Ctrl-Z inside a line, traced on "XS.\x1a..X": map row 2 ends as "XS.", 3 cells short of 6.
    // The Ctrl-Z at column 4 and the '.' at column 5 are skipped, and ".X" from column 6 becomes
    // map row 3. Its '.' is open track on the first map column, hence the error at 2:6, and the
    // row is 4 cells short, reported at 2:8, just past its end. One odd byte thus gives four
    // findings, and a change to any of these rules moves several of them.
    const Case cases[] = {
        {"a good track", DosLines(kGood), {}},
        {"LF-only line ends",
         "XXXXXX\nXS...X\nX....X\nX...CX\nXXXXXX\n",
         {"t.txt:1:7: error: line ends with LF alone (all 5 line ends); the loader ends a line "
          "only at CR LF, and reads lines 1 to 5 as one row (map row 1)",
          "t.txt:2:2: error: the start is on the map's first row" + kRow1Stop,
          "t.txt:4:5: warning: finish on the map's last row: no move can land there, since moves "
          "end before the last row and the last column"}},
        {"LF-only line ends, over 101 bytes",
         Repeat(std::string(30, 'X') + "\n", 4),
         {"t.txt:1:31: error: line ends with LF alone (all 4 line ends); the loader ends a line "
          "only at CR LF, and reads lines 1 to 4 as one row (map row 1)",
          "t.txt:4:9: error: line longer than 101 characters: the loader stops here with run-time "
          "error 201"}},
        {"CR-only line ends",
         "XXXXXX\rXS...X\rX....X\rX...CX\rXXXXXX\r",
         {"t.txt:1:7: error: line ends with CR alone (all 5 line ends); the loader skips the byte "
          "after it as the LF, so the first character of the next line, 'X', is lost",
          "t.txt:2:2: error: the start is on the map's first column" + kRow1Stop}},
        {"one LF-only line end among CR LF",
         "XXXXXX\r\nXS...X\nX....X\r\nX...CX\r\nXXXXXX\r\n",
         {"t.txt:2:7: error: line ends with LF alone (1 of 5 line ends); the loader ends a line "
          "only at CR LF, and reads lines 2 to 3 as one row (map row 2)"}},
        {"Ctrl-Z inside a line",
         DosLines({"XXXXXX", "XS.\x1a..X", "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:2:4: warning: Ctrl-Z inside a line: the loader ends map row 2 here, skips the "
          "Ctrl-Z and the byte after it, and reads the rest as map row 3",
          "t.txt:2:4: warning: line shorter than the track's 6 columns: its 3 missing cells are "
          "open track, drawn in the colour of the cell before",
          "t.txt:2:6: error: the search reaches this cell on the map's first column and stops "
          "with run-time error 201 when it looks past the map's edge",
          "t.txt:2:8: warning: line shorter than the track's 6 columns: its 4 missing cells are "
          "open track, drawn in the colour of the cell before"}},
        {"Ctrl-Z after a line end with more behind it",
         DosLines(kGood) + "\x1a" + "XXXX",
         {"t.txt:6:1: warning: Ctrl-Z after a line end ends the track; the 4 bytes after it are "
          "not read"}},
        {"a Ctrl-Z closing the file", DosLines(kGood) + "\x1a", {}},
        {"NUL byte",
         DosLines({"XXXXXX", std::string("XS.\0.X", 6), "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:2:4: warning: NUL byte: open track, drawn in the colour of the cell before it"}},
        {"NUL byte that ends the column count",
         DosLines({std::string("XXXXXX\0X", 8), "XS...X", "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:1:7: warning: NUL byte in the first line: the measuring takes it for the end of "
          "the line, and the track is 6 columns wide",
          "t.txt:1:7: warning: line longer than the track's 6 columns (the longer of its first "
          "and last lines): the 2 characters lie outside the map from here on"}},
        {"lines of unequal length",
         DosLines({"XXXXXX", "XS..", "X....XXX", "X...CX", "XXXXXX"}),
         {"t.txt:2:5: warning: line shorter than the track's 6 columns: its 2 missing cells are "
          "open track, drawn in the colour of the cell before",
          "t.txt:3:7: warning: line longer than the track's 6 columns (the longer of its first "
          "and last lines): the 2 characters lie outside the map from here on"}},
        {"an empty line inside and one at the end",
         DosLines({"XXXXXX", "XS...X", "", "X....X", "X...CX", "XXXXXX", ""}),
         {"t.txt:3:1: warning: empty line: the loader reads its line end as two track cells and "
          "joins the next line to them (map row 3)",
          "t.txt:3:1: error: the search reaches this cell on the map's first column and stops "
          "with run-time error 201 when it looks past the map's edge",
          "t.txt:4:5: warning: line longer than the track's 6 columns (the longer of its first "
          "and last lines): the 2 characters lie outside the map from here on",
          "t.txt:7:1: warning: empty line: the loader reads its line end as a row of two track "
          "cells (map row 6)"}},
        {"line longer than 101 characters",
         DosLines({"XXXXX", std::string(102, 'X'), "XXXXX"}),
         {"t.txt:2:102: error: line longer than 101 characters: the loader stops here with "
          "run-time error 201"}},
        {"102 lines",
         Repeat("XXXXX\r\n", 102),
         {"t.txt:102:1: error: more than 101 lines: the loader stops at the first character of "
          "line 102 with run-time error 201"}},
        {"101 lines",
         Repeat("XXXXX\r\n", 101),
         {"t.txt:101:1: error: 101 lines; at most 100 fit: measuring the track stops with "
          "run-time error 201"}},
        {"first line of 101 characters",
         DosLines({std::string(101, 'X'), "XXXXX"}),
         {"t.txt:1:101: error: first line of 101 characters; at most 100 fit: measuring the "
          "track stops with run-time error 201"}},
        {"last line of 101 characters",
         DosLines({"XXXXX", std::string(101, 'X')}),
         {"t.txt:2:101: error: last line of 101 characters; at most 100 fit: measuring the track "
          "stops with run-time error 201"}},
        {"characters other than the track's",
         DosLines({"XXXXXX", "XS.#.X", "X.x#.X", "X...CX", "XXXXXX"}),
         {"t.txt:2:4: warning: '#' is not a track character (X . : S C): open track, drawn in "
          "the colour of the cell before it (2 times in the map)",
          "t.txt:3:3: warning: 'x' is not a track character (X . : S C): open track, drawn in "
          "the colour of the cell before it; a wall is an upper-case 'X'"}},
        {"no start",
         DosLines({"XXXXXX", "X....X", "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:1:1: error: no start 'S' in the map: the program draws the map and stops with "
          "run-time error 201"}},
        {"a start outside the map",
         DosLines({"XXXXXX", "X....XS", "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:1:1: error: no start 'S' in the map: the program draws the map and stops with "
          "run-time error 201",
          "t.txt:2:7: warning: line longer than the track's 6 columns (the longer of its first "
          "and last lines): the 1 character lies outside the map from here on",
          "t.txt:2:7: note: 'S' outside the map (5 rows, 6 columns): the program never looks "
          "here"}},
        {"several starts",
         DosLines({"XXXXXX", "XSS..X", "X.S..X", "X...CX", "XXXXXX"}),
         {"t.txt:2:2: warning: more than one 'S': the start is the last one, at line 3, column "
          "3; this 'S' and 1 more are open track"}},
        {"a start on row 1",
         DosLines({"XSXXXX", "X....X", "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:1:2: error: the start is on the map's first row" + kRow1Stop}},
        {"a start on column 1",
         DosLines({"XXXXXX", "S....X", "X....X", "X...CX", "XXXXXX"}),
         {"t.txt:2:1: error: the start is on the map's first column" + kRow1Stop}},
        {"no finish",
         DosLines({"XXXXXX", "XS...X", "X....X", "X....X", "XXXXXX"}),
         {"t.txt:1:1: error: no finish 'C' in the map: the search can never end on one"}},
        {"finishes on the last row and the last column",
         DosLines({"XXXXXX", "XS...C", "X....C", "X....X", "XXCCXX"}),
         {"t.txt:2:6: warning: finish on the map's last column: no move can land there, since "
          "moves end before the last row and the last column (2 such cells)",
          "t.txt:5:3: warning: finish on the map's last row: no move can land there, since moves "
          "end before the last row and the last column (2 such cells)"}},
        {"open track on row 1 that the search reaches",
         DosLines(kRowOneReached),
         {"t.txt:1:3: error: the search reaches this cell on the map's first row and stops with "
          "run-time error 201 when it looks past the map's edge"}},
        {"an empty file",
         "",
         {"t.txt:1:1: error: empty file: the loader reads it as one cell holding Ctrl-Z",
          "t.txt:1:1: error: no start 'S' in the map: the program draws the map and stops with "
          "run-time error 201",
          "t.txt:1:1: error: no finish 'C' in the map: the search can never end on one"}},
    };
    // EXPECT and not ASSERT, so one failing case does not hide those after it; the name says which
    // one failed. The summary lines are left out of this comparison and have their own test below.
    for (const Case& c : cases) {
        EXPECT_EQ(Joined(Check(c.bytes).diagnostics), Joined(c.expected)) << c.name;
    }
}

// Findings that can come for every byte, line or cell are listed a few to a line and on a few
// lines, then counted; a file that is no text at all gets one finding; nothing past the bytes
// that the loader can reach is looked at.
TEST(CheckDiagnostics, FindingsStayFewOnAnyFile) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
    };
    const std::string nuls("X\0.\0.\0.\0...X", 12);
    const std::string kNul =
        "warning: NUL byte: open track, drawn in the colour of the cell before it";
    // Fits only lines of 6 characters in a track 8 wide. They are reported at column 7, the first
    // missing cell. Of the eight short lines, 2 to 6 are listed and the remaining 3 are counted at
    // 7:7.
    const std::string kShort =
        "warning: line shorter than the track's 8 columns: its 2 missing cells are open track, "
        "drawn in the colour of the cell before";
    std::string utf16;
    for (char c : DosLines(kGood)) {
        // Braces make a string of two characters, the letter and a NUL; parentheses would mean a
        // count and a fill character. The good track is 5 lines of 6 characters and CR LF, 40
        // bytes, so the result has 80 bytes, 40 of them NUL.
        utf16 += std::string{c, '\0'};
    }
    // The long inputs show that the counts stop at the loader's reach too: a megabyte of zeros is
    // reported as 10,404 bytes, and the note on 20,000 dots stands at column 10405, the first byte
    // not looked at. After a Ctrl-Z the number of unread bytes is left out when the file goes past
    // that reach, whereas the short file in the test above gets its exact "4 bytes".
    const Case cases[] = {
        {"NUL bytes on seven lines, four on each",
         DosLines({"XXXXXXXXXXXX", nuls, nuls, nuls, nuls, nuls, nuls, nuls, "XS........CX",
                   "XXXXXXXXXXXX"}),
         {"t.txt:2:2: " + kNul, "t.txt:2:4: " + kNul, "t.txt:2:6: " + kNul,
          "t.txt:2:8: warning: ... and 13 more NUL bytes, not listed one by one; the first of "
          "them is here",
          "t.txt:3:2: " + kNul, "t.txt:3:4: " + kNul, "t.txt:3:6: " + kNul, "t.txt:4:2: " + kNul,
          "t.txt:4:4: " + kNul, "t.txt:4:6: " + kNul, "t.txt:5:2: " + kNul, "t.txt:5:4: " + kNul,
          "t.txt:5:6: " + kNul, "t.txt:6:2: " + kNul, "t.txt:6:4: " + kNul, "t.txt:6:6: " + kNul}},
        {"eight short lines",
         DosLines({"XXXXXXXX", "XS....", "X.....", "X.....", "X.....", "X.....", "X.....",
                   "X.....", "X.....", "X.....CX", "XXXXXXXX"}),
         {"t.txt:2:7: " + kShort, "t.txt:3:7: " + kShort, "t.txt:4:7: " + kShort,
          "t.txt:5:7: " + kShort, "t.txt:6:7: " + kShort,
          "t.txt:7:7: warning: ... and 3 more lines of another length than the track's, not "
          "listed one by one; the first of them is here"}},
        {"bytes of an image",
         std::string(64, '\x80') + "XS.C",
         {"t.txt:1:1: error: this file is not a text track: 64 of its 68 bytes lie outside "
          "printable ASCII"}},
        {"text in 16-bit units",
         utf16,
         {"t.txt:1:1: error: this file is not a text track: 40 of its 80 bytes are NUL bytes"}},
        {"a megabyte of zeros", std::string(1 << 20, '\0'),
         {"t.txt:1:1: error: this file is not a text track: 10,404 of its first 10,404 bytes are "
          "NUL bytes"}},
        {"a line longer than the loader's reach",
         std::string(20000, '.'),
         {"t.txt:1:102: error: line longer than 101 characters: the loader stops here with "
          "run-time error 201",
          "t.txt:1:10405: note: the loader never reads past the first 10,404 bytes of a file: "
          "the rest of it is not looked at"}},
        {"Ctrl-Z after a line end, the file past the loader's reach",
         DosLines(kGood) + "\x1a" + std::string(20000, 'X'),
         {"t.txt:6:1: warning: Ctrl-Z after a line end ends the track; the bytes after it are "
          "not read"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Joined(Check(c.bytes).diagnostics), Joined(c.expected)) << c.name;
    }
}

// Checks the end of the run in three forms that have to agree: the summary text, the ProgramEnd
// value and the exit code. A run-time error exits with its own number, such as 201 or 215, a track
// without a route with 3, and a written route with 0.
TEST(CheckDiagnostics, SaysHowTheProgramEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        ProgramEnd end;
        int exitCode;
        // Moves are row step, then column step. On the good track "1,1 1,2" leads from (2, 2) to
        // (3, 3) and on to the finish at (4, 5). The shortest route is worked out apart from how
        // the program ends, so it can appear after a stop as well: the track that reaches row 1
        // ends with 201 and still lists three moves.
        std::vector<std::string> summary;
    };
    const Case cases[] = {
        {"a route",
         DosLines(kGood),
         ProgramEnd::RouteWritten,
         0,
         {"t.txt: route of 2 moves, found by the search; shortest possible 2",
          "t.txt: route: 1,1 1,2", "t.txt: shortest: 1,1 1,2"}},
        {"a loader stop",
         Repeat("XXXXX\r\n", 102),
         ProgramEnd::Stop,
         201,
         {"t.txt: no route: the program ends with \"Runtime error 201 at LoadMap (map index).\" "
          "(exit code 201): a line of the track is longer than 101 characters or the track has "
          "more than 101 lines (a file with LF line ends reads as one long line)"}},
        {"the first row reached, while a route exists",
         DosLines(kRowOneReached),
         ProgramEnd::Stop,
         201,
         {"t.txt: no route: the program ends with \"Runtime error 201 at HasOpenNeighbour "
          "(neighbour cell index).\" (exit code 201): the search reached a cell on the track's "
          "first row or first column (an 'S' or open track there); shortest possible 3",
          "t.txt: shortest: 1,1 1,2 2,1"}},
        {"no start",
         DosLines({"XXXXXX", "X....X", "X....X", "X...CX", "XXXXXX"}),
         ProgramEnd::Stop,
         201,
         {"t.txt: no route: the program ends with \"Runtime error 201 at main program (start "
          "cell index).\" (exit code 201): the track has no start 'S'"}},
        {"one column too long to draw",
         Repeat("S\r\n", 70),
         ProgramEnd::Stop,
         215,
         {"t.txt: no route: the program ends with \"Runtime error 215 at DrawCell (pixel row).\" "
          "(exit code 215): the track is one column wide and too long to draw; no route exists "
          "at all under the move rules"}},
        // The finish is reached in the first round, and when the scan comes to it, all its
        // neighbours are walls or reached: it is never expanded. The exact route takes over.
        {"the search gives up on a route that exists",
         DosLines({"XXXXXXX", "XS....X", "X.....X", "X.....X", "X.....X", "X....CX", "XXXXXXX"}),
         ProgramEnd::RouteWritten,
         0,
         {"t.txt: route of 3 moves, the exact route, since the search gives up (a whole round "
          "changes nothing); shortest possible 3",
          "t.txt: route: 1,1 1,2 2,1", "t.txt: shortest: 1,1 1,2 2,1"}},
        {"no route at all",
         DosLines({"XXXXX", "XS.CX", "XXXXX"}),
         ProgramEnd::NoRoute,
         3,
         {"t.txt: no route: the program ends with \"No route: the finish cannot be reached.\" "
          "(exit code 3); no route exists at all under the move rules"}},
    };
    for (const Case& c : cases) {
        // Kept whole, since both the text and the values of the same run are compared. The
        // diagnostics are not looked at here, although some of these tracks give them.
        Checked checked = Check(c.bytes);
        EXPECT_EQ(Joined(checked.summary), Joined(c.summary)) << c.name;
        EXPECT_EQ(checked.result.end, c.end) << c.name;
        EXPECT_EQ(checked.result.exitCode, c.exitCode) << c.name;
    }

    // Check cannot serve here, because it writes the file before checking it. Nothing is put into
    // this directory, so opening the track fails.
    test::TempDir dir;
    CheckResult missing = CheckTrack(dir / "missing.txt");
    // The full text is compared, which also fixes the order, the diagnostic before the summary,
    // and the newline after the last line. The message shows the error number padded to three
    // digits, "002", while the exit code is plain 2.
    EXPECT_EQ(FormatCheck("missing.txt", missing),
              "missing.txt:1:1: error: the program cannot open the track\n"
              "missing.txt: no route: the program ends with \"Runtime error 002 at main program "
              "(open map file).\" (exit code 2)\n");
    EXPECT_EQ(missing.exitCode, 2);
}

}  // namespace
}  // namespace gridrace
