#include "platform/sdl/x11_wait.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace gridrace {

namespace {

// What WatchX11 watches, and what it found.
void (*onLost)() = nullptr;
::Window watched = 0;
bool windowDestroyed = false;
XIOErrorHandler previousIoHandler = nullptr;
XErrorHandler previousErrorHandler = nullptr;
struct sigaction previousPipeAction {};

int ConnectionBroken(Display*) {
    onLost();
    return 0;  // not reached: Xlib would end the process
}

int XError(Display* display, XErrorEvent* error) {
    // A request that names the window after somebody else destroyed it; the news of the
    // destruction may still be on its way. SDL still tidies up after the window, which the
    // server refuses too.
    if (error->resourceid == watched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        windowDestroyed = true;
    }
    if (windowDestroyed) {
        return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// The 32-bit items of a window's property; empty when it has none.
std::vector<long> Property(Display* display, ::Window window, const char* name, Atom type) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           type, &actualType, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

// How long a window manager may take to answer the question for the frame.
constexpr auto FrameAnswerTime = std::chrono::milliseconds(300);

}  // namespace

X11Link X11LinkOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return X11Link{};
    }
    return X11Link{info.info.x11.display, info.info.x11.window};
}

void WaitForX11Input(const X11Link& link, int timeoutMs) {
    Display* display = static_cast<Display*>(link.display);
    // Sends what is still buffered; events already read would not wake the poll below.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) {
        return;
    }
    pollfd input{ConnectionNumber(display), POLLIN, 0};
    ::poll(&input, 1, timeoutMs);
}

std::uint32_t X11PointerButtons(const X11Link& link) {
    Display* display = static_cast<Display*>(link.display);
    ::Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    // The mask is the pointer's also when the pointer is on another screen of the server (the
    // call then returns False).
    XQueryPointer(display, link.window, &root, &child, &rootX, &rootY, &x, &y, &mask);
    std::uint32_t buttons = 0;
    buttons |= (mask & Button1Mask) != 0 ? SDL_BUTTON_LMASK : 0;
    buttons |= (mask & Button2Mask) != 0 ? SDL_BUTTON_MMASK : 0;
    buttons |= (mask & Button3Mask) != 0 ? SDL_BUTTON_RMASK : 0;
    return buttons;
}

Frame X11FrameOf(const X11Link& link) {
    Display* display = static_cast<Display*>(link.display);
    ::Window root = DefaultRootWindow(display);
    std::vector<long> supported = Property(display, root, "_NET_SUPPORTED", XA_ATOM);
    Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    bool answers = false;
    for (long atom : supported) {
        answers = answers || static_cast<Atom>(atom) == request;
    }
    if (!answers || Property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
        return Frame{};
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = link.window;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    auto end = std::chrono::steady_clock::now() + FrameAnswerTime;
    std::vector<long> extents;
    while ((extents = Property(display, link.window, "_NET_FRAME_EXTENTS", XA_CARDINAL)).size() <
               4 &&
           std::chrono::steady_clock::now() < end) {
        ::usleep(2000);
    }
    if (extents.size() < 4) {
        return Frame{};
    }
    return Frame{static_cast<int>(extents[2]), static_cast<int>(extents[0]),
                 static_cast<int>(extents[3]), static_cast<int>(extents[1])};
}

void WatchX11(const X11Link& link, void (*lost)()) {
    onLost = lost;
    watched = link.window;
    windowDestroyed = false;
    previousIoHandler = XSetIOErrorHandler(ConnectionBroken);
    previousErrorHandler = XSetErrorHandler(XError);
    // A server that is gone would otherwise end the process with SIGPIPE at the next request
    // that the X library writes to it, before the library can tell that the connection broke.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipeAction);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void StopWatchingX11(const X11Link& link) {
    if (onLost == nullptr) {
        return;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    // The answers to what was sent so far still meet the handlers above.
    XSync(static_cast<Display*>(link.display), False);
    ::sigaction(SIGPIPE, &previousPipeAction, nullptr);
    XSetErrorHandler(previousErrorHandler);
    XSetIOErrorHandler(previousIoHandler);
    onLost = nullptr;
}

void NoteX11Event(const X11Link& link, const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == link.window) {
        windowDestroyed = true;
    }
}

bool X11WindowDestroyed() {
    return onLost != nullptr && windowDestroyed;
}

}  // namespace gridrace
