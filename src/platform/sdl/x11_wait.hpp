// What the window needs of its X server directly, past SDL.
//
// Waiting for input: SDL's own wait for events wakes itself, when an input event arrives, by
// sending an event to the window over a second connection. If the program then ends on that
// input, the window is destroyed at once, and the server may take the destruction before the
// send: it answers the send with BadWindow, and when SDL closes that second connection Xlib ends
// the process with exit code 1 (seen in about one run in ten under load). Waiting on the
// connection directly needs no such wake-up.
//
// The pointer's buttons: SDL knows a button is up only from the release event, which goes to
// another window when the window is hidden or minimised while the button is held. The server
// knows better.
//
// The frame: a window manager tells the size of the frame it puts round a window only once it
// manages the window, unless asked beforehand; SDL does not ask.
//
// Losing the display: Xlib ends the process with exit code 1 when the connection breaks (or the
// process dies of SIGPIPE writing to it), and so does SDL's handler of X errors when a request
// names a window that is gone.
#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace gridrace {

// A window's connection to its X server and the window's id there.
struct X11Link {
    void* display = nullptr;  // null when the window is not on X
    unsigned long window = 0;

    explicit operator bool() const { return display != nullptr; }
};

// The X link of `window`; empty when the window is not on X.
X11Link X11LinkOf(SDL_Window* window);

// Returns when input has arrived on the connection, a signal came or `timeoutMs` have passed.
// Input that the X library has read from the connection already counts as arrived.
void WaitForX11Input(const X11Link& link, int timeoutMs);

// The buttons held on the pointer now, as the server has them, in SDL's button masks.
std::uint32_t X11PointerButtons(const X11Link& link);

// The widths of the frame that the window manager will put round the window, not yet shown: top,
// left, bottom, right. All 0 when there is no window manager or it does not tell.
struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
};
Frame X11FrameOf(const X11Link& link);

// From now on, until StopWatchingX11 (after the window is destroyed, before SDL's video ends):
// when the connection to the server breaks, `lost` is called (it must not return); X errors after
// the window was destroyed are ignored, others go to the handler that was there before; SIGPIPE
// is ignored. The window's structure events reach SDL's event queue as SDL_SYSWMEVENT.
void WatchX11(const X11Link& link, void (*lost)());
void StopWatchingX11(const X11Link& link);

// Takes note of an SDL_SYSWMEVENT: it may tell that the window was destroyed.
void NoteX11Event(const X11Link& link, const SDL_Event& event);
// True once the window is known to have been destroyed by somebody else, from an event or from
// the server's refusal of a request that named it.
bool X11WindowDestroyed();

}  // namespace gridrace
