#include "display/panel.hpp"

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

void ShowPanel(const RaceState& s, GraphicsKernel& graphics, const std::vector<PanelLine>& lines) {
    ClearPanel(s, graphics);
    const PixelRect area = PanelArea(s);
    int y = area.y0 + Margin;
    for (const PanelLine& line : LayOutPanel(lines, area.x1 - area.x0 + 1)) {
        if (y + CharHeight - 1 > area.y1) {
            break;
        }
        int x = area.x0 + Margin;
        if (line.swatch != PanelNoSwatch) {
            // Framed in dark grey, so that a black swatch shows too.
            graphics.FillRect(x, y, x + SwatchSize - 1, y + SwatchSize - 1, SwatchFrame);
            graphics.FillRect(x + 1, y + 1, x + SwatchSize - 2, y + SwatchSize - 2, line.swatch);
            x += SwatchRoom * CharWidth;
        }
        graphics.OutTextXY(x, y, line.text, line.colour);
        y += LinePitch;
    }
}

}  // namespace gridrace
