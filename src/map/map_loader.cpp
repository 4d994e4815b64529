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
        for (;;) {
            s.curCol = Add16(s.curCol, 1, "LoadMap (line length)");
            char c = ReadChar(s.textFile, "LoadMap (read map file)");
            s.map.At(s.curRow, s.curCol, "LoadMap (map index)") = c;
            if (lengths != nullptr) {
                ++lengths->back();
            }
            if (Eoln(s.textFile, "LoadMap (read map file)")) {
                break;
            }
            // The characters that follow in the buffer up to the line end, as many as the row
            // has room for, at once: for each, a round of this loop would count the column
            // (within the row, as is the row, which the store above tested), read it from the
            // buffer, store it and find no line end after it. The round after them tests again.
            const std::size_t room = static_cast<std::size_t>(GridLimit - s.curCol);
            char* next = &s.map.items[s.curRow - 1][s.curCol];
            const std::size_t n = TakeLineBytes(s.textFile, next, room);
            if (n > 0) {
                s.curCol = static_cast<Int16>(s.curCol + static_cast<Int16>(n));
                if (lengths != nullptr) {
                    lengths->back() += static_cast<int>(n);
                }
                if (Eoln(s.textFile, "LoadMap (read map file)")) {
                    break;
                }
            }
        }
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
    // With the map inside the grid no index check can stop: each row is searched at once for
    // its last "S", and the counters are left as the loops leave them.
    if (s.rows >= 1 && s.rows <= GridLimit && s.cols >= 1 && s.cols <= GridLimit) {
        for (int r = 1; r <= s.rows; ++r) {
            const char* line = s.map.items[r - 1];
            for (int c = s.cols; c >= 1; --c) {
                if (line[c - 1] == StartChar) {
                    s.start = GridPos{static_cast<Int16>(r), static_cast<Int16>(c)};
                    break;
                }
            }
        }
        s.curRow = static_cast<Int16>(s.rows + 1);
        s.curCol = static_cast<Int16>(s.cols + 1);
        return;
    }
    for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
        for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
            if (s.map.At(s.curRow, s.curCol, "FindStart (map index)") == StartChar) {
                s.start = GridPos{s.curRow, s.curCol};
            }
        }
    }
}

}  // namespace gridrace
