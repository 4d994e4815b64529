// Preloaded into gridrace by window_bench.sh: notes the wall-clock time of the first frame that
// reaches the window (the first SDL_UpdateWindowSurface that succeeds) in the file named by
// GRIDRACE_FIRST_FRAME_FILE, as nanoseconds since the epoch. SDL2 comes with the window module,
// which the program loads for itself: the real function is sought there.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Window;

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    using Update = int (*)(SDL_Window*);
    static Update real = [] {
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<Update>(dlsym(sdl, "SDL_UpdateWindowSurface"));
    }();
    static bool noted = false;
    int result = real(window);
    const char* path = std::getenv("GRIDRACE_FIRST_FRAME_FILE");
    if (result == 0 && !noted && path != nullptr) {
        noted = true;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char line[32];
        int n = std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ssize_t written = write(fd, line, static_cast<size_t>(n));
            (void)written;
            close(fd);
        }
    }
    return result;
}
