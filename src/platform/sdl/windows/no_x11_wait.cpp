// Windows has no X connection: the window waits with SDL's own event wait. Its wake-up is a
// message posted to the window, which fails harmlessly when the window is already gone.
#include "platform/sdl/x11_wait.hpp"

namespace gridrace {

void* X11ConnectionOf(SDL_Window* /*window*/) { return nullptr; }

void WaitForX11Input(void* /*connection*/, int /*timeoutMs*/) {}

}  // namespace gridrace
