// Waiting for input on a window's connection to an X server.
//
// SDL's own wait for events wakes itself, when an input event arrives, by sending an event to
// the window over a second connection. If the program then ends on that input, the window is
// destroyed at once, and the server may take the destruction before the send: it answers the
// send with BadWindow, and when SDL closes that second connection Xlib ends the process with
// exit code 1 (seen in about one run in ten under load). Waiting on the connection directly needs
// no such wake-up.
#pragma once

struct SDL_Window;

namespace gridrace {

// The connection of `window` to its X server; null when the window is not on X.
void* X11ConnectionOf(SDL_Window* window);

// Returns when input has arrived on `connection`, a signal came or `timeoutMs` have passed.
// Input that the X library has read from the connection already counts as arrived.
void WaitForX11Input(void* connection, int timeoutMs);

}  // namespace gridrace
