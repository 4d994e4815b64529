/*
 * Gets a window's compositor connection through SDL and asks libwayland whether it has failed.
 */
#include "platform/sdl/wayland_link.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client-core.h>

namespace gridrace {

void* WaylandDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL fills in the rest only when the caller has set the version first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return nullptr;
    }
    return info.info.wl.display;
}

bool WaylandConnectionBroken(void* display) {
    // libwayland's display errors are fatal and stay set, so nonzero is final.
    return wl_display_get_error(static_cast<wl_display*>(display)) != 0;
}

}  // namespace gridrace
