// What the window needs of its Wayland compositor directly, past SDL: whether the connection
// broke. SDL reports a broken connection only as a quit event, the same as SIGTERM's.
#pragma once

struct SDL_Window;

namespace gridrace {

// The connection of `window` to its compositor; null when the window is not on Wayland.
void* WaylandDisplayOf(SDL_Window* window);

// True when the connection has failed for good (the compositor went away).
bool WaylandConnectionBroken(void* display);

}  // namespace gridrace
