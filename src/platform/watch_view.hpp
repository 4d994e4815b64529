// Where the frames of a watched run go: the window, the page, image files, or nowhere. The
// program draws each frame on the screen and hands it over here; how long a frame stays and
// what the user can do meanwhile is the view's.
#pragma once

#include <string_view>

namespace gridrace {

// A rectangle of screen pixels, both corners included.
struct PixelRect {
    int x0, y0, x1, y1;
};

// Frames per second of a watched run: the bounds and the rate when none is asked for.
inline constexpr int MinWatchRate = 1;
inline constexpr int MaxWatchRate = 240;
inline constexpr int DefaultWatchRate = 12;

class WatchView {
public:
    virtual ~WatchView() = default;

    // Frames per second from now on, MinWatchRate..MaxWatchRate.
    virtual void SetRate(int framesPerSecond) { (void)framesPerSecond; }

    // The screen as it stands is the next frame; `caption` says what it shows ("round 7: ...").
    // Returns once it has been shown for its time: 1 / rate s on a display, longer while the
    // user holds it, at once where nobody looks. False when the user asked meanwhile to end the
    // run (the right button, the window closed): the program then ends at once.
    virtual bool ShowFrame(std::string_view caption) = 0;

    // The trace stands on the cell at `cell`: a marker over the picture, never in the screen,
    // until it is moved or taken away.
    virtual void MarkTrace(const PixelRect& cell) { (void)cell; }
    virtual void ClearTraceMark() {}

    // Returns when the trace may read the buttons again: with the left button held, one read a
    // frame.
    virtual void AwaitTraceFrame() {}

    // What the screen shows now, between frames ("the route is written ..."), where the view
    // has a place for a caption.
    virtual void SetCaption(std::string_view caption) { (void)caption; }
};

// A view that nobody looks at: every frame is over at once.
class UnseenView final : public WatchView {
public:
    bool ShowFrame(std::string_view) override { return true; }
};

}  // namespace gridrace
