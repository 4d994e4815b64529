/*
 * Starts and leaves graphics and draws text into the kernel's in-memory screen. Text needs a
 * successful start-up first, and leaving graphics makes it throw again. Start-up and drawn glyph
 * pixels set the mark that TakeChanged hands out.
 */
#include "platform/graphics.hpp"

#include <cstring>

namespace gridrace {

void GraphicsKernel::InitGraph(Int16& driver, Int16& mode, std::string_view directory) {
    if (active_) {
        return;
    }
    // On failure `mode` keeps the caller's value and the kernel stays inactive, so start-up can be
    // tried again.
    if (adapter_ == nullptr || !adapter_->Open(directory, *this)) {
        driver = NotDetected;
        return;
    }
    // Until the first start-up nothing can draw, so the screen is still as the kernel was made
    // with it: all colour 0.
    if (everStarted_) {
        std::memset(screen_.pixels, 0, sizeof screen_.pixels);
    }
    // Set although no pixel was drawn, so that the cleared screen also counts as new.
    changed_ = true;
    driver = VgaDriver;
    mode = VgaHiMode;
    active_ = true;
    everStarted_ = true;
}

void GraphicsKernel::OutTextXY(int x, int y, std::string_view text, Word colour) {
    if (!active_) {
        throw GraphicsNotInitialised{};
    }
    const auto ink = static_cast<std::uint8_t>(colour & 0x0F);
    for (char c : text) {
        const Glyph& glyph = GlyphOf(c);
        for (int row = 0; row < GlyphRows; ++row) {
            const int py = y + row;
            if (py < 0 || py >= ScreenHeight) {
                continue;
            }
            for (int col = 0; col < GlyphColumns; ++col) {
                const int px = x + GlyphLeft + col;
                // Column 0 tests bit 4 and column 4 tests bit 0.
                if ((glyph.rows[row] >> (GlyphColumns - 1 - col) & 1) != 0 && px >= 0 &&
                    px < ScreenWidth) {
                    screen_.pixels[py][px] = ink;
                    changed_ = true;
                }
            }
        }
        // Advances even when the whole cell was clipped, so text starting at x = -8 shows its
        // second character at 0.
        x += CharWidth;
    }
}

void GraphicsKernel::LeaveGraphics() {
    if (!active_) {
        return;
    }
    // The pixels stay readable through GetScreen until the next successful start-up clears them.
    active_ = false;
    adapter_->Close();
}

}  // namespace gridrace
