#include "platform/web/web_screen.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>

// The page's half, in web_screen.js.
extern "C" {
// What the pointer did since the last call; the presses and the mark of an event are cleared.
struct WebInput {
    int held;     // buttons held now: bit 0 left, bit 1 right, bit 2 middle
    int pressed;  // buttons pressed since the last call, released since or not
    int x, y;     // the pointer on the screen, in screen pixels
    int end;      // the page's End button was pressed or the page is being left
    int event;    // a pointer event has arrived since the last call
};
// Takes the canvas, the screen to show on it and the palette (16 times red, green, blue).
// Returns 0 when the page has no canvas.
int gridrace_web_open(const std::uint8_t* screen, const std::uint8_t* palette);
void gridrace_web_close();
void gridrace_web_show_cursor();
// Paints the screen at the browser's next frame (once, however often it is asked before).
void gridrace_web_show();
// Paints the screen at once.
void gridrace_web_show_now();
void gridrace_web_input(WebInput* input);
// These two hand control to the browser and come back: at the next pointer event or End, and
// after one turn of the browser's event loop.
void gridrace_web_wait();
void gridrace_web_yield();
void gridrace_web_route_closed();
// A watched run: the frames a second, as the page has them now (it may change them), and as the
// program sets them; a sleep in the browser of `ms` milliseconds, cut short by End or a pointer
// event; whether End or the right button asks to end the run (nothing is taken); the caption of
// the frame shown; the trace's mark (x1 < x0: none).
int gridrace_web_rate();
void gridrace_web_set_rate(int rate);
void gridrace_web_sleep(int ms);
int gridrace_web_end_asked();
void gridrace_web_caption(const char* caption);
void gridrace_web_mark(int x0, int y0, int x1, int y1);
// The oldest key typed and not taken yet, which it takes; 0 when none waits. With `peek` it is
// left waiting.
int gridrace_web_key(int peek);
// What a read of the buttons reports to the program, for the page's account of the run.
void gridrace_web_read(int buttons);
// The drive's state for the page's controls (see WebScreen::ReportDrive).
void gridrace_web_drive(const char* keys, const char* steps, int noPerson);
}

namespace gridrace {

namespace {

// The longest the browser goes without a turn while the left button alone is held. A frame is
// about 16 ms; a turn well inside it lets every frame be painted.
constexpr double TurnEveryMs = 8;

WebInput TakeInput() {
    WebInput input{};
    gridrace_web_input(&input);
    return input;
}

}  // namespace

bool WebScreen::Open(std::string_view /*driverDirectory*/, GraphicsKernel& kernel) {
    std::uint8_t palette[DefaultPalette.size() * 3];
    for (std::size_t i = 0; i < DefaultPalette.size(); ++i) {
        palette[3 * i] = DefaultPalette[i].r;
        palette[3 * i + 1] = DefaultPalette[i].g;
        palette[3 * i + 2] = DefaultPalette[i].b;
    }
    if (gridrace_web_open(&kernel.GetScreen().pixels[0][0], palette) == 0) {
        return false;
    }
    kernel_ = &kernel;
    open_ = true;
    lastTurnMs_ = emscripten_get_now();
    return true;
}

void WebScreen::Close() {
    if (open_) {
        gridrace_web_close();
        open_ = false;
    }
}

bool WebScreen::Reset() {
    if (!open_) {
        return false;
    }
    ShowIfChanged();
    // Presses before the reset do not count.
    TakeInput();
    return true;
}

void WebScreen::ShowCursor() {
    if (open_) {
        gridrace_web_show_cursor();
    }
}

MouseReading WebScreen::Read() {
    if (!open_) {
        return MouseReading{0, 0, 0};
    }
    WatchRouteFile();
    ShowIfChanged();
    if (emscripten_get_now() - lastTurnMs_ >= TurnEveryMs) {
        gridrace_web_yield();
        lastTurnMs_ = emscripten_get_now();
    }
    // Reporting the same state again with nothing new would only make the program poll once
    // more, without effect unless the left button alone is held: wait for the pointer.
    WebInput input = TakeInput();
    while (input.end == 0 && input.event == 0 && input.held != LeftButton) {
        gridrace_web_wait();
        lastTurnMs_ = emscripten_get_now();
        input = TakeInput();
    }
    // After End every read reports the right button alone, the first one the buttons let go
    // (so that a drive that waits for the button to be seen up ends too): the program ends as
    // if it had been pressed.
    if (input.end != 0) {
        const Word buttons = endSeenUp_ ? RightButton : Word{0};
        endSeenUp_ = true;
        gridrace_web_read(buttons);
        return MouseReading{buttons, 0, 0};
    }
    gridrace_web_read(input.held | input.pressed);
    return MouseReading{static_cast<Word>(input.held | input.pressed), static_cast<Word>(input.x),
                        static_cast<Word>(input.y)};
}

bool WebScreen::KeyWaiting() {
    return open_ && gridrace_web_key(1) != 0;
}

Word WebScreen::ReadKey() {
    return open_ ? static_cast<Word>(gridrace_web_key(0)) : 0;
}

void WebScreen::SetRate(int framesPerSecond) {
    gridrace_web_set_rate(framesPerSecond);
}

bool WebScreen::SleepUntil(double until, bool frame) {
    for (;;) {
        if (gridrace_web_end_asked() != 0 && frame) {
            return true;
        }
        const double now = emscripten_get_now();
        if (now >= until) {
            return false;
        }
        gridrace_web_sleep(static_cast<int>(until - now) + 1);
        lastTurnMs_ = emscripten_get_now();
    }
}

bool WebScreen::ShowFrame(std::string_view caption) {
    if (!open_) {
        return true;
    }
    kernel_->TakeChanged();
    gridrace_web_show_now();
    gridrace_web_caption(std::string(caption).c_str());
    const int rate = gridrace_web_rate();
    return !SleepUntil(emscripten_get_now() + 1000.0 / rate, true);
}

bool WebScreen::ShowStep(std::string_view) {
    if (!open_) {
        return true;
    }
    kernel_->TakeChanged();
    gridrace_web_show_now();
    return !SleepUntil(emscripten_get_now() + 250.0, true);
}

void WebScreen::MarkTrace(const PixelRect& cell) {
    if (open_) {
        gridrace_web_mark(cell.x0, cell.y0, cell.x1, cell.y1);
    }
}

void WebScreen::ClearTraceMark() {
    if (open_) {
        gridrace_web_mark(0, 0, -1, -1);
    }
}

void WebScreen::AwaitTraceFrame() {
    if (!open_) {
        return;
    }
    const double now = emscripten_get_now();
    if (nextTraceRead_ > now) {
        SleepUntil(nextTraceRead_, false);
    }
    nextTraceRead_ = std::max(nextTraceRead_, now) + 1000.0 / gridrace_web_rate();
}

void WebScreen::ReportDrive(const std::string& keys, const std::string& steps, bool noPerson) {
    gridrace_web_drive(keys.c_str(), steps.c_str(), noPerson ? 1 : 0);
}

void WebScreen::ShowFinal() {
    if (kernel_ != nullptr) {
        gridrace_web_show_now();
    }
}

void WebScreen::ShowIfChanged() {
    if (kernel_->TakeChanged()) {
        gridrace_web_show();
    }
}

void WebScreen::WatchRouteFile() {
    // Each time: a drive that is undone after its finish empties the file and writes it again.
    const bool closed = routeClosed_.Closed();
    if (closed && !routeOffered_) {
        gridrace_web_route_closed();
    }
    routeOffered_ = closed;
}

}  // namespace gridrace
