#include "display/panel.hpp"

#include <algorithm>
#include <string_view>

#include "display/display.hpp"
#include "platform/font.hpp"

namespace gridrace {

namespace {

constexpr int Margin = 4;          // pixels between the panel's edges and its text
constexpr int LinePitch = CharHeight + 2;
constexpr int SwatchSize = CharHeight - 2;
constexpr Word SwatchFrame = 8;  // dark grey
constexpr int SwatchRoom = 2;      // characters that a swatch and the space after it take

// Breaks `text` into pieces of at most `room` characters, at spaces where it can, mid-word where
// a word alone is longer.
std::vector<std::string> Wrap(std::string_view text, std::size_t room) {
    std::vector<std::string> pieces;
    while (text.size() > room) {
        std::size_t cut = text.rfind(' ', room);
        if (cut == std::string_view::npos || cut == 0) {
            pieces.emplace_back(text.substr(0, room));
            text.remove_prefix(room);
        } else {
            pieces.emplace_back(text.substr(0, cut));
            text.remove_prefix(cut + 1);
        }
    }
    pieces.emplace_back(text);
    return pieces;
}

}  // namespace

std::string CountOf(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

PanelLine Words(std::string text, Word colour) {
    return PanelLine{std::move(text), {}, colour, PanelNoSwatch};
}

PanelLine Figure(std::string text, std::string brief, Word colour) {
    return PanelLine{std::move(text), std::move(brief), colour, PanelNoSwatch};
}

PanelLine Legend(Word swatch, std::string text) {
    return PanelLine{std::move(text), {}, PanelText, swatch};
}

PanelLine Gap() {
    return PanelLine{};
}

std::vector<PanelLine> LayOutPanel(const std::vector<PanelLine>& lines, int width) {
    std::vector<PanelLine> laid;
    const int room = (width - 2 * Margin) / CharWidth;
    if (room < 1) {
        return laid;
    }
    const bool narrow = width < PanelMinWidth;
    for (const PanelLine& line : lines) {
        const std::string& text = narrow ? line.brief : line.text;
        if (narrow && text.empty() && !line.text.empty()) {
            continue;  // a line of words only: it has no place in a narrow panel
        }
        const bool swatch = line.swatch != PanelNoSwatch && !narrow && room > SwatchRoom;
        const auto textRoom = static_cast<std::size_t>(swatch ? room - SwatchRoom : room);
        bool first = true;
        for (std::string& piece : Wrap(text, textRoom)) {
            laid.push_back(PanelLine{std::move(piece), {}, line.colour,
                                     first && swatch ? line.swatch : PanelNoSwatch});
            first = false;
        }
    }
    return laid;
}

void ClearPanel(const RaceState& s, GraphicsKernel& graphics) {
    const PixelRect area = PanelArea(s);
    graphics.FillRect(area.x0, area.y0, area.x1, area.y1, 0);
}

namespace {

bool operator==(const PanelLine& a, const PanelLine& b) {
    return a.text == b.text && a.colour == b.colour && a.swatch == b.swatch;
}

// Draws the laid-out line `line` in row `row` of the panel, over what is there; false when the
// row lies below the panel.
bool DrawRow(const PixelRect& area, GraphicsKernel& graphics, std::size_t row,
             const PanelLine& line) {
    const int y = area.y0 + Margin + static_cast<int>(row) * LinePitch;
    if (y + CharHeight - 1 > area.y1) {
        return false;
    }
    int x = area.x0 + Margin;
    if (line.swatch != PanelNoSwatch) {
        // Framed in dark grey, so that a black swatch shows too.
        graphics.FillRect(x, y, x + SwatchSize - 1, y + SwatchSize - 1, SwatchFrame);
        graphics.FillRect(x + 1, y + 1, x + SwatchSize - 2, y + SwatchSize - 2, line.swatch);
        x += SwatchRoom * CharWidth;
    }
    graphics.OutTextXY(x, y, line.text, line.colour);
    return true;
}

// Clears row `row` of the panel to black.
void ClearRow(const PixelRect& area, GraphicsKernel& graphics, std::size_t row) {
    const int y = area.y0 + Margin + static_cast<int>(row) * LinePitch;
    graphics.FillRect(area.x0, y, area.x1, std::min(y + LinePitch - 1, area.y1), 0);
}

}  // namespace

void ShowPanel(const RaceState& s, GraphicsKernel& graphics, const std::vector<PanelLine>& lines) {
    ClearPanel(s, graphics);
    const PixelRect area = PanelArea(s);
    const std::vector<PanelLine> laid = LayOutPanel(lines, area.x1 - area.x0 + 1);
    for (std::size_t row = 0; row < laid.size() && DrawRow(area, graphics, row, laid[row]);
         ++row) {
    }
}

void PanelView::Show(const std::vector<PanelLine>& lines) {
    const PixelRect area = PanelArea(s_);
    std::vector<PanelLine> laid = LayOutPanel(lines, area.x1 - area.x0 + 1);
    if (!drawn_) {
        ClearPanel(s_, graphics_);
        drawn_ = true;
        shown_.clear();
    }
    for (std::size_t row = 0; row < std::max(laid.size(), shown_.size()); ++row) {
        const bool had = row < shown_.size(), has = row < laid.size();
        if (had && has && shown_[row] == laid[row]) {
            continue;
        }
        if (had) {
            ClearRow(area, graphics_, row);
        }
        if (has && !DrawRow(area, graphics_, row, laid[row])) {
            break;
        }
    }
    shown_ = std::move(laid);
}

}  // namespace gridrace
