// The screen in a real window, and the mouse and the keyboard of that window.
//
// One object is the graphics adapter, the mouse device and the keyboard device, because all
// three live on the same window and the same event queue. It never draws per pixel: the kernel keeps plotting into its
// own screen, and the window shows that screen when the program calls the mouse driver (the only
// times the program hands over control), when the picture has changed since the last showing or
// the window system asked for the window to be drawn again (expose), at most once per frame of
// the display. The picture is drawn at the largest whole factor that fits the window, centred on
// black, whatever size the user or the window manager gives the window.
//
// The program polls the buttons in a loop that never waits. While the left button alone is held,
// every read answers at once, so each poll still makes one trace step. In any other state that
// loop would spin without effect, so a read that finds no event since the last read waits for the
// window system's next event.
//
// In a race each computer's step is shown for a quarter of a second, the right button or closing
// the window ending the race meanwhile.
//
// In a watched run it shows the frames too, each for its time, with the frame's caption in the
// title; meanwhile + and - change the rate, space holds the frame until it is pressed again, and
// the right button or closing the window ends the run. During the trace a marker over the picture
// shows the trace's cell, and the reads with the left button held come once a frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"
#include "platform/step_view.hpp"
#include "platform/sdl/x11_wait.hpp"
#include "platform/watch_view.hpp"

namespace gridrace {

// The largest whole factor by which the 640 x 480 screen fits into a w x h area; at least 1.
int ScaleToFit(int w, int h);

// Video drivers that answer for no display at all: they show nothing to anybody.
bool IsNoDisplayDriver(std::string_view driver);

// Shows `text` in SDL's message box titled `title`, with one button that Return and Esc press;
// returns when it is pressed, or at once when no box can be shown.
void ShowMessageBox(const std::string& title, const std::string& text);

// Shows `text` in a message box titled `title` with one button for each of `buttons`, left to
// right (at most MaxChoices); Return presses the one numbered `returnButton`, Esc the last.
// Returns the number of the button pressed, -1 when the box was closed without one, -2 when it
// cannot be shown.
int AskChoice(const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons, int returnButton);

// The character code of a key pressed, as the keyboard device gives it; 0 for a key that has
// none, or that comes with Ctrl, Alt or the system key.
Word KeyCode(const SDL_Keysym& key);

class SdlWindow final : public GraphicsAdapter,
                        public MouseDevice,
                        public KeyboardDevice,
                        public WatchView,
                        public StepView {
public:
    // `title` is the window's title.
    explicit SdlWindow(std::string title) : title_(std::move(title)) {}
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window; false when there is no display. Nothing is loaded from `driverDirectory`.
    bool Open(std::string_view driverDirectory, GraphicsKernel& kernel) override;
    void Close() override;

    bool Reset() override;
    void ShowCursor() override;
    MouseReading Read() override;

    bool KeyWaiting() override;
    Word ReadKey() override;

    // Shows `line` in the title, after the window's own title; an empty line leaves that alone.
    void SetStatus(const std::string& line);
    void SetRate(int framesPerSecond) override;
    bool ShowFrame(std::string_view caption) override;
    void SetCaption(std::string_view caption) override;
    void MarkTrace(const PixelRect& cell) override;
    void ClearTraceMark() override;
    void AwaitTraceFrame() override;
    // A computer's step in a race: shown for StepMs, with the caption in the title.
    bool ShowStep(std::string_view caption) override;

    // The whole factor by which the screen is shown now (0 while no window is open).
    int Scale() const { return scale_; }
    // Frames per second of a watched run now.
    int Rate() const { return rate_; }

private:
    // Handles every event that has arrived.
    void HandleEvents();
    void Handle(const SDL_Event& event);
    // Takes the kernel's changed mark; true when a change or an expose waits to be shown.
    bool PresentWaiting();
    // Shows the screen if it has changed or was exposed, at most once per frame.
    void PresentIfDue();
    void Present();
    // Milliseconds until a present that is waiting may happen; -1 when none is waiting.
    int MsUntilPresent();
    // Sizes and places the window to show the screen at the largest whole factor that fits
    // `usable` with the window's frame.
    void FitInto(const SDL_Rect& usable);
    // Esc, q and Ctrl+Q close the window; F11 and Alt+Enter toggle fullscreen.
    void HandleKey(const SDL_KeyboardEvent& key);
    void ToggleFullscreen();
    Word HeldButtons();
    // The pointer's position in screen pixels.
    void Position(Word& x, Word& y) const;
    // Waits up to `ms` milliseconds for the window system's next event.
    void WaitForInput(int ms);
    // Shows the screen as it stands with `caption` in the title and holds it for `ms`, as a
    // frame is held; false when the user asked meanwhile to end (the right button, the close).
    bool Hold(const std::string& caption, std::uint64_t ms);
    // Handles events and shows what waits to be shown until SDL's clock reaches `until`;
    // returns early when the window is closed. For a `frame` of the search, waits on while the
    // frame is held and returns early at the right button.
    void HandleUntil(std::uint64_t until, bool frame);
    // + and - change the rate of a watched run, space holds its frame; true when the key was
    // the frame's alone.
    bool HandleWatchKey(const SDL_KeyboardEvent& key);
    // The marker of the trace's cell over the picture at `place`, `scale` window pixels a pixel.
    void DrawMarker(SDL_Surface* target, const SDL_Rect& place, int scale);
    void Report(const char* what);
    void Shutdown();

    std::string title_;
    bool started_ = false;  // SDL's video is up
    GraphicsKernel* kernel_ = nullptr;
    SDL_Window* window_ = nullptr;
    X11Link x11_;                       // the window's X connection, when it is on X
    void* wayland_ = nullptr;           // the window's compositor connection, on Wayland
    SDL_Surface* indexed_ = nullptr;    // the kernel's screen seen as an 8-bit palette surface
    SDL_Surface* converted_ = nullptr;  // the same in the window's pixel format
    int scale_ = 0;
    std::uint64_t frameMs_ = 16;
    std::uint64_t nextPresentAt_ = 0;  // SDL ticks from which the next present may happen
    bool dirty_ = false;               // a change waits to be shown
    bool exposed_ = false;             // the window system asked for the window to be drawn
    bool quit_ = false;                // the window was closed or the program was asked to end
    bool quitSeenUp_ = false;          // since then, a read has reported the buttons up
    bool gone_ = false;                // the window or the display went away
    // A button was held when the window lost the pointer or the focus or was hidden: its release
    // may go elsewhere, so SDL's view of the buttons may be stale.
    bool buttonsUncertain_ = false;
    bool inputSinceRead_ = true;       // an event has arrived since the last read
    // Buttons pressed since the last read: each is reported down by the next read, even when it
    // was released before it.
    Word pressedSinceRead_ = 0;
    // Keys pressed and not read yet, oldest first; as many as a keyboard buffer holds, later
    // ones are dropped until keys are read.
    std::deque<Word> keys_;
    // The keys held down that stand for the left button (Space, Enter), one bit each.
    unsigned leftKeys_ = 0;
    bool errorReported_ = false;
    // A watched run.
    int rate_ = DefaultWatchRate;
    bool watched_ = false;             // frames have been shown: the watch's keys count
    bool showingFrame_ = false;        // a frame of the search is being shown
    bool held_ = false;                // space holds the frame shown
    std::string caption_;              // the caption of the frame shown
    std::optional<PixelRect> marker_;  // the trace's cell
    std::uint64_t nextTraceRead_ = 0;  // SDL ticks from which the trace may read again
};

}  // namespace gridrace
