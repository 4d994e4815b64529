// The panel: lines of text in the screen's free column right of the map, drawn with the rest of
// the screen, so that the window, the page, a screenshot and a frame all show it.
#pragma once

#include <string>
#include <vector>

#include "driver/race_state.hpp"
#include "platform/graphics.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

// Colours of the panel's text.
inline constexpr Word PanelText = 7;      // light grey
inline constexpr Word PanelHeading = 15;  // white
inline constexpr Word PanelNoSwatch = 0xFFFF;

struct PanelLine {
    std::string text;   // the line in words; wrapped at spaces where the panel is too narrow
    std::string brief;  // the line where the panel is narrow (under PanelMinWidth): the number
                        // without its words; empty: the line is left out there
    Word colour = PanelText;
    // A square of this colour before the text, as a legend shows a mark: PanelNoSwatch for none.
    Word swatch = PanelNoSwatch;
};

// "1 move", "2 moves": a count and its noun, singular for one.
std::string CountOf(long n, const char* one, const char* many);

// A line of words alone, and one that stays whole in a narrow panel too.
PanelLine Words(std::string text, Word colour = PanelText);
PanelLine Figure(std::string text, std::string brief, Word colour = PanelText);
PanelLine Legend(Word swatch, std::string text);
PanelLine Gap();

// What the panel shows: clears its area to black and draws `lines` top down, as many as fit.
// A panel too narrow for one character draws nothing.
void ShowPanel(const RaceState& s, GraphicsKernel& graphics, const std::vector<PanelLine>& lines);

// Clears the panel's area to black, as the screen was before the map was drawn.
void ClearPanel(const RaceState& s, GraphicsKernel& graphics);

// A panel that stays on the screen and changes line by line: showing new lines redraws only
// the rows whose line differs from the one shown, so that a change of a figure costs the same
// whatever else the panel says. Nothing else may draw in the panel meanwhile.
class PanelView {
public:
    PanelView(const RaceState& s, GraphicsKernel& graphics) : s_(s), graphics_(graphics) {}
    void Show(const std::vector<PanelLine>& lines);

private:
    const RaceState& s_;
    GraphicsKernel& graphics_;
    bool drawn_ = false;
    std::vector<PanelLine> shown_;  // as laid out
};

// The lines that `lines` make in a panel `width` pixels wide, as ShowPanel draws them: each the
// text and the colour, the swatch only on a line's first part.
std::vector<PanelLine> LayOutPanel(const std::vector<PanelLine>& lines, int width);

}  // namespace gridrace
