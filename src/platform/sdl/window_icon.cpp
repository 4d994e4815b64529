#include "platform/sdl/window_icon.hpp"

#include <cstddef>

namespace gridrace {

// The bytes of share/icons/gridrace-64.bmp, built into the program.
extern const unsigned char WindowIconBmp[];
extern const std::size_t WindowIconBmpSize;

void SetWindowIcon(SDL_Window* window) {
    SDL_Surface* icon =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(WindowIconBmp, static_cast<int>(WindowIconBmpSize)), 1);
    if (icon == nullptr) {
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace gridrace
