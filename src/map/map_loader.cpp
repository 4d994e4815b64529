#include "map/map_loader.hpp"

namespace gridrace {

void LoadMap(RaceState& s, LineLengths* lengths) {
    // Whatever the loader can reach comes in one read of the file; the reads below take it from
    // there as from the file.
    const ReadAhead ahead(s.textFile, LoaderReach, "LoadMap (read map file)");
    do {
        // One line: its first character is read before the end of the line is tested, so every
        // line stores at least one character.
        s.curCol = 0;
        s.curRow = Add16(s.curRow, 1, "LoadMap (line count)");
        if (lengths != nullptr) {
            lengths->push_back(0);
        }
        do {
            s.curCol = Add16(s.curCol, 1, "LoadMap (line length)");
            char c = ReadChar(s.textFile, "LoadMap (read map file)");
            s.map.At(s.curRow, s.curCol, "LoadMap (map index)") = c;
            if (lengths != nullptr) {
                ++lengths->back();
            }
        } while (!Eoln(s.textFile, "LoadMap (read map file)"));
        // The two bytes after a line's last character are skipped, whatever they are.
        s.skipChar = ReadChar(s.textFile, "LoadMap (read map file)");
        s.skipChar = ReadChar(s.textFile, "LoadMap (read map file)");
    } while (!Eof(s.textFile, "LoadMap (read map file)"));
}

void MeasureMap(RaceState& s) {
    // The first row whose first cell was never written is the row after the last line.
    do {
        s.curRow = Add16(s.curRow, 1, "MeasureMap (row scan)");
    } while (s.map.At(s.curRow, 1, "MeasureMap (row scan index)") != 0);
    s.rows = Sub16(s.curRow, 1, "MeasureMap (rows)");

    // Counting on from the last line's length, the first cell of row 1 that holds the byte 0.
    do {
        s.curCol = Add16(s.curCol, 1, "MeasureMap (column scan)");
    } while (s.map.At(1, s.curCol, "MeasureMap (column scan index)") != 0);
    s.cols = Sub16(s.curCol, 1, "MeasureMap (cols)");

    s.cellSize = static_cast<Int16>(ScreenSpan / s.cols);
}

void FindStart(RaceState& s) {
    for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
        for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
            if (s.map.At(s.curRow, s.curCol, "FindStart (map index)") == StartChar) {
                s.start = GridPos{s.curRow, s.curCol};
            }
        }
    }
}

}  // namespace gridrace
