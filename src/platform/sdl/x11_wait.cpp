#include "platform/sdl/x11_wait.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

namespace gridrace {

void* X11ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

void WaitForX11Input(void* connection, int timeoutMs) {
    Display* display = static_cast<Display*>(connection);
    // Sends what is still buffered; events already read would not wake the poll below.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) {
        return;
    }
    pollfd input{ConnectionNumber(display), POLLIN, 0};
    ::poll(&input, 1, timeoutMs);
}

}  // namespace gridrace
