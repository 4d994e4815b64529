// The graphics kernel: start-up, one pixel at a time, shut-down.
//
// The kernel owns the screen, 640 x 480 palette indices in memory, and draws only there; an
// adapter shows that screen somewhere (a window) or nowhere (headless). Plotting a pixel is a
// bounds test and a store, with no call into the adapter, so drawing costs the same on every
// adapter.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/checks.hpp"
#include "platform/font.hpp"

namespace gridrace {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 480;

// Palette indices, row by row from the top.
struct Screen {
    std::uint8_t pixels[ScreenHeight][ScreenWidth];
};

struct Rgb {
    std::uint8_t r, g, b;
};

// The default 16-colour palette.
inline constexpr std::array<Rgb, 16> DefaultPalette{{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
}};

class GraphicsKernel;

// Where the screen is shown. Called only at start-up and shut-down; an adapter that shows the
// screen live reads it from the kernel when it presents (see GraphicsKernel::TakeChanged).
class GraphicsAdapter {
public:
    virtual ~GraphicsAdapter() = default;
    // Detects the display. `driverDirectory` is where driver files would be sought. Returns false
    // when no display can be used: graphics start-up has then failed.
    virtual bool Open(std::string_view driverDirectory, GraphicsKernel& kernel) = 0;
    virtual void Close() = 0;
};

// Driver and mode numbers that start-up writes back.
inline constexpr Int16 DetectDriver = 0;
inline constexpr Int16 VgaDriver = 9;
inline constexpr Int16 VgaHiMode = 2;
inline constexpr Int16 NotDetected = -2;

class GraphicsKernel {
public:
    // `adapter` may be null: no display at all.
    explicit GraphicsKernel(GraphicsAdapter* adapter) : adapter_(adapter) {}
    GraphicsKernel(const GraphicsKernel&) = delete;
    GraphicsKernel& operator=(const GraphicsKernel&) = delete;

    // Starts graphics. On success the screen is cleared to colour 0 and `driver` and `mode` say
    // what was chosen; on failure `driver` holds NotDetected and every later pixel ends the
    // program (GraphicsNotInitialised).
    void InitGraph(Int16& driver, Int16& mode, std::string_view directory);

    // Draws one pixel; a pixel outside the screen is dropped without an error.
    void PlotPixel(Int16 x, Int16 y, Word colour) {
        if (!active_) {
            throw GraphicsNotInitialised{};
        }
        if (static_cast<Word>(x) >= ScreenWidth || static_cast<Word>(y) >= ScreenHeight) {
            return;
        }
        screen_.pixels[y][x] = static_cast<std::uint8_t>(colour & 0x0F);
        changed_ = true;
    }

    // Draws every pixel of the rectangle from (x0, y0) to (x1, y1), both corners included, as
    // PlotPixel would one by one: the pixels outside the screen are dropped.
    void FillRect(int x0, int y0, int x1, int y1, Word colour) {
        if (!active_) {
            throw GraphicsNotInitialised{};
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, ScreenWidth - 1);
        y1 = std::min(y1, ScreenHeight - 1);
        if (x0 > x1 || y0 > y1) {
            return;
        }
        for (int y = y0; y <= y1; ++y) {
            std::fill(&screen_.pixels[y][x0], &screen_.pixels[y][x1] + 1,
                      static_cast<std::uint8_t>(colour & 0x0F));
        }
        changed_ = true;
    }

    // Draws the `count` pixels of `line` from (x, y) rightwards on every row y from y0 to y1,
    // as PlotPixel would one by one: the pixels outside the screen are dropped. The bytes of
    // `line` are colours 0..15.
    void CopyRows(int x, int y0, int y1, const std::uint8_t* line, int count) {
        if (!active_) {
            throw GraphicsNotInitialised{};
        }
        const int x0 = std::max(x, 0), x1 = std::min(x + count, ScreenWidth);
        y0 = std::max(y0, 0);
        y1 = std::min(y1, ScreenHeight - 1);
        if (x0 >= x1 || y0 > y1) {
            return;
        }
        for (int y = y0; y <= y1; ++y) {
            std::copy(line + (x0 - x), line + (x1 - x), &screen_.pixels[y][x0]);
        }
        changed_ = true;
    }

    // Draws `text` in `colour` with its first character cell's top left corner at (x, y), one
    // cell of CharWidth x CharHeight pixels a character from left to right. Only the glyphs'
    // own pixels are drawn: what lies between them stays as it was. Pixels outside the screen
    // are dropped.
    void OutTextXY(int x, int y, std::string_view text, Word colour);

    // Restores the display as it was before start-up.
    void LeaveGraphics();

    // True from a successful start-up until graphics are left.
    bool Active() const { return active_; }
    // True once a successful start-up has happened (stays true after leaving graphics).
    bool EverStarted() const { return everStarted_; }

    const Screen& GetScreen() const { return screen_; }
    // Tells whether a pixel was drawn since the last call, and clears that mark.
    bool TakeChanged() {
        bool was = changed_;
        changed_ = false;
        return was;
    }

private:
    GraphicsAdapter* adapter_;
    bool active_ = false;
    bool everStarted_ = false;
    bool changed_ = false;
    Screen screen_{};
};

// An adapter that shows nothing: the screen lives in memory only. Start-up always succeeds.
class HeadlessAdapter final : public GraphicsAdapter {
public:
    bool Open(std::string_view, GraphicsKernel&) override { return true; }
    void Close() override {}
};

}  // namespace gridrace
