// The screen on a canvas of a web page, the pointer on that canvas and the keys typed on it.
//
// As in the window, one object is the graphics adapter, the mouse device and the keyboard
// device. The kernel
// plots into its own screen; the canvas shows that screen when the program calls the mouse
// driver and the picture has changed, at most once per frame of the browser. The page's half
// (web_screen.js) paints the canvas, follows the pointer, and hands the program's waits back to
// the browser.
//
// The browser runs one thing at a time: while the program runs, the page neither paints nor
// sees the pointer. So a read of the buttons with anything but the left button alone held, and
// no pointer event or key since the last read, waits for the next one, and the page is idle meanwhile;
// while the left button alone is held, every read answers at once, but the browser gets a turn
// at least every 16 ms, to paint and to bring the release.
//
// In a watched run the canvas shows each frame at once and the program sleeps out the rest of
// the frame's time in the browser, which stays responsive meanwhile; End and the right button
// end the run then. The page may change the rate while it runs. The trace's mark is a ring that
// the page paints over the picture. A computer's step in a race is shown the same way for a
// quarter of a second.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_file.hpp"
#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"
#include "platform/step_view.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

class WebScreen final : public GraphicsAdapter,
                        public MouseDevice,
                        public KeyboardDevice,
                        public WatchView,
                        public StepView {
public:
    // `routeFile` is the file variable that will hold the route file: the page is told as soon
    // as the program has closed it, so that it can offer the file at once.
    explicit WebScreen(const TextFile& routeFile) : routeClosed_(routeFile) {}

    // Takes the page's canvas; false when the page has none.
    bool Open(std::string_view driverDirectory, GraphicsKernel& kernel) override;
    // The canvas keeps the last picture; the pointer no longer counts.
    void Close() override;

    bool Reset() override;
    void ShowCursor() override;
    MouseReading Read() override;

    // Keys typed on the canvas while it has the focus, and keys that the page's own controls
    // press (its pressKey(code)).
    bool KeyWaiting() override;
    Word ReadKey() override;

    void SetRate(int framesPerSecond) override;
    bool ShowFrame(std::string_view caption) override;
    void MarkTrace(const PixelRect& cell) override;
    void ClearTraceMark() override;
    void AwaitTraceFrame() override;
    // A computer's step in a race: painted at once and held for a quarter of a second, the
    // right button or the page's end of the run ending the race meanwhile.
    bool ShowStep(std::string_view caption) override;

    // Tells the page the state of a drive or a race: the keypad keys ('1' to '9') whose command
    // has an outcome now, the (people's) steps so far as the lines of a moves script, and
    // whether it is no person's turn (a computer's, or the race is over).
    void ReportDrive(const std::string& keys, const std::string& steps, bool noPerson);

    // Paints the screen as it stands now, once the program ends: whatever it drew after its
    // last read of the buttons (before a stop, say) is shown too.
    void ShowFinal();

private:
    // Sleeps in the browser until `until` (emscripten_get_now's clock) or, for a `frame` of the
    // search, until the user ends the run; true when the user ended it.
    bool SleepUntil(double until, bool frame);
    // Asks the page to paint at its next frame if a pixel was drawn since the last time.
    void ShowIfChanged();
    // Tells the page when the route file has been written and closed, each time it is.
    void WatchRouteFile();

    CloseWatch routeClosed_;
    bool routeOffered_ = false;
    GraphicsKernel* kernel_ = nullptr;
    bool open_ = false;
    double lastTurnMs_ = 0;  // when the browser last had a turn
    bool endSeenUp_ = false;  // since End, a read has reported the buttons up
    double nextTraceRead_ = 0;  // when the trace of a watched run may read again
};

}  // namespace gridrace
