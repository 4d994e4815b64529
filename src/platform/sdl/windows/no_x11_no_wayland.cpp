// Windows has neither an X server nor a Wayland compositor: the window has no X link and no
// Wayland display, so none of the rest is ever called. It waits with SDL's own event wait, whose
// wake-up is a message posted to the window, harmless when the window is already gone.
#include "platform/sdl/wayland_link.hpp"
#include "platform/sdl/x11_wait.hpp"

namespace gridrace {

X11Link X11LinkOf(SDL_Window* /*window*/) { return X11Link{}; }

void WaitForX11Input(const X11Link& /*link*/, int /*timeoutMs*/) {}

std::uint32_t X11PointerButtons(const X11Link& /*link*/) { return 0; }

Frame X11FrameOf(const X11Link& /*link*/) { return Frame{}; }

void WatchX11(const X11Link& /*link*/, void (*/*lost*/)()) {}

void StopWatchingX11(const X11Link& /*link*/) {}

void NoteX11Event(const X11Link& /*link*/, const SDL_Event& /*event*/) {}

bool X11WindowDestroyed() { return false; }

void* WaylandDisplayOf(SDL_Window* /*window*/) { return nullptr; }

bool WaylandConnectionBroken(void* /*display*/) { return false; }

}  // namespace gridrace
