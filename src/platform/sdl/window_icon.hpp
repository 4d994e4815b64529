// The program's icon on its window.
#pragma once

#include <SDL.h>

namespace gridrace {

// Gives `window` the program's icon (64 × 64 pixels), where the window system takes one from the
// program; others (Wayland) show the icon that the desktop entry names. Nothing happens when the
// icon cannot be made.
void SetWindowIcon(SDL_Window* window);

}  // namespace gridrace
