// The screen's font: a bitmap glyph for every printable ASCII character, in a character cell of
// CharWidth x CharHeight pixels. A glyph is GlyphColumns x GlyphRows pixels and sits one column in
// from the cell's left edge, on its top row; the rest of the cell keeps letters and lines apart.
#pragma once

#include <cstdint>

namespace gridrace {

inline constexpr int CharWidth = 8;
inline constexpr int CharHeight = 10;
inline constexpr int GlyphColumns = 5;
inline constexpr int GlyphRows = 9;
inline constexpr int GlyphLeft = 1;  // the glyph's first column in its cell

inline constexpr char FirstPrintable = ' ';
inline constexpr char LastPrintable = '~';

struct Glyph {
    // One bit pattern per row, top first; bit GlyphColumns - 1 is the leftmost column.
    std::uint8_t rows[GlyphRows];
};

// The glyph of `c`; a character outside printable ASCII shows as a box.
const Glyph& GlyphOf(char c);

}  // namespace gridrace
