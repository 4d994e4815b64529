#include "platform/sdl/sdl_window.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "platform/sdl/wayland_link.hpp"
#include "platform/sdl/window_icon.hpp"
#include "platform/sdl/x11_wait.hpp"

namespace gridrace {

namespace {

// How long a read waits for an event at most before it looks again. Events, the end of a frame
// that a present waits for, and SIGTERM/SIGINT (which SDL turns into a quit event when it next
// pumps events) wake it sooner; the limit bounds what a signal that comes just before the wait
// begins can cost.
constexpr int IdleWaitMs = 500;

// How long a computer's step in a race stays on the screen before the race goes on.
constexpr std::uint64_t StepMs = 250;

// Frame rate assumed when the display does not tell its own.
constexpr int DefaultRefreshHz = 60;

Word ButtonBit(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return LeftButton;
        case SDL_BUTTON_RIGHT:
            return RightButton;
        case SDL_BUTTON_MIDDLE:
            return MiddleButton;
        default:
            return 0;
    }
}

// The keys that stand for the left button, Space and Enter (the main one or the keypad's), one
// bit each; 0 for any other key.
unsigned LeftKeyBit(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_SPACE:
            return 1;
        case SDLK_RETURN:
            return 2;
        case SDLK_KP_ENTER:
            return 4;
        default:
            return 0;
    }
}

// A window coordinate as a screen coordinate: the picture starts at `offset` and each screen
// pixel covers `scale` window pixels; positions outside it are held at the nearest edge.
Word ToScreen(int windowPos, int offset, int scale, int size) {
    return static_cast<Word>(std::clamp((windowPos - offset) / scale, 0, size - 1));
}

void SayDisplayWentAway() {
    const char line[] = "gridrace: window: the display went away\n";
    ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
}

// The connection to the display broke: nothing can be shown or read any more, and the X library
// cannot go on. The end is the close button's: the route file is complete or empty whenever the
// window is called, so ending at once keeps what was written.
[[noreturn]] void DisplayWentAway() {
    SayDisplayWentAway();
    ::_exit(0);
}

// Keys that wait to be read at most, as a keyboard buffer holds them.
constexpr std::size_t KeyBufferSize = 16;

// The terminal closing (SIGHUP) asks the program to end as SIGTERM does; SDL handles SIGTERM and
// SIGINT itself.
#ifdef SIGHUP
volatile std::sig_atomic_t hangUp = 0;
bool hangUpWatched = false;

void OnHangUp(int) {
    hangUp = 1;
}

void WatchHangUp() {
    struct sigaction now {};
    // Left alone when ignored on purpose (nohup) or handled by somebody else.
    if (hangUpWatched || ::sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction handler {};
    handler.sa_handler = OnHangUp;
    sigemptyset(&handler.sa_mask);
    hangUp = 0;
    hangUpWatched = ::sigaction(SIGHUP, &handler, nullptr) == 0;
}

void UnwatchHangUp() {
    if (hangUpWatched) {
        ::signal(SIGHUP, SIG_DFL);
        hangUpWatched = false;
    }
}

bool HangUpCame() {
    return hangUp != 0;
}
#else
// Windows has no SIGHUP: a console that closes ends its programs the system's own way.
void WatchHangUp() {}
void UnwatchHangUp() {}
bool HangUpCame() { return false; }
#endif

}  // namespace

Word KeyCode(const SDL_Keysym& key) {
    if ((key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) {
        return 0;
    }
    // The keypad's digits by their place, whether Num Lock is on or not.
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<Word>('1' + (key.scancode - SDL_SCANCODE_KP_1));
    }
    switch (key.scancode) {
        case SDL_SCANCODE_KP_0:
            return '0';
        case SDL_SCANCODE_KP_PLUS:
            return '+';
        case SDL_SCANCODE_KP_MINUS:
            return '-';
        case SDL_SCANCODE_KP_MULTIPLY:
            return '*';
        case SDL_SCANCODE_KP_DIVIDE:
            return '/';
        case SDL_SCANCODE_KP_ENTER:
            return KeyReturn;
        default:
            break;
    }
    switch (key.sym) {
        case SDLK_BACKSPACE:
            return KeyBackspace;
        case SDLK_RETURN:
            return KeyReturn;
        default:
            break;
    }
    // The character of the key as the layout has it, with Shift for a capital letter. (The
    // characters that Shift makes of the other keys depend on the layout, which only text input
    // knows: '+' is its own key on many layouts, and the keypad's on all.)
    if (key.sym >= ' ' && key.sym <= '~') {
        Word c = static_cast<Word>(key.sym);
        if (c >= 'a' && c <= 'z' && (key.mod & (KMOD_SHIFT | KMOD_CAPS)) != 0) {
            c = static_cast<Word>(c - 'a' + 'A');
        }
        return c;
    }
    return 0;
}

int ScaleToFit(int w, int h) {
    return std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
}

void ShowMessageBox(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

int AskChoice(const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons, int returnButton) {
    if (buttons.empty()) {
        return -1;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (static_cast<int>(i) == returnButton) {
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        if (i + 1 == buttons.size()) {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        data.push_back(SDL_MessageBoxButtonData{flags, static_cast<int>(i), buttons[i].c_str()});
    }
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                 nullptr,
                                 title.c_str(),
                                 text.c_str(),
                                 static_cast<int>(data.size()),
                                 data.data(),
                                 nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        return -2;
    }
    return pressed;
}

bool IsNoDisplayDriver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy";
}

SdlWindow::~SdlWindow() {
    Shutdown();
}

bool SdlWindow::Open(std::string_view /*driverDirectory*/, GraphicsKernel& kernel) {
    if (window_ != nullptr) {
        return true;
    }
    // A program waiting for a click is no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The program has its own main; where SDL would bring one (Windows), it is not used.
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    started_ = true;
    // With no display SDL may still start, on a driver that shows nothing: that is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || IsNoDisplayDriver(driver)) {
        Shutdown();
        return false;
    }
    // On X the screen is copied into memory that the window system shows. Without this hint SDL
    // may set up OpenGL for the same job, at several times the memory and start-up time. Other
    // window systems (Wayland) have no such memory to offer: there SDL must pick a renderer to
    // draw the window through, and told to do without one it gives no surface at all.
    if (std::string_view(driver) == "x11") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }

    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0) {
        usable = SDL_Rect{0, 0, ScreenWidth, ScreenHeight};
    }
    // Hidden until it has the size and place that fit the desktop with the window's frame.
    int scale = ScaleToFit(usable.w, usable.h);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               ScreenWidth * scale, ScreenHeight * scale,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    // The kernel's screen, read in place: the palette surface only points at it.
    indexed_ = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(&kernel.GetScreen().pixels[0][0]), ScreenWidth, ScreenHeight, 8,
        ScreenWidth, SDL_PIXELFORMAT_INDEX8);
    SDL_Color colours[DefaultPalette.size()];
    for (std::size_t i = 0; i < DefaultPalette.size(); ++i) {
        colours[i] = SDL_Color{DefaultPalette[i].r, DefaultPalette[i].g, DefaultPalette[i].b, 255};
    }
    if (window_ == nullptr || indexed_ == nullptr ||
        SDL_SetPaletteColors(indexed_->format->palette, colours, 0, DefaultPalette.size()) != 0) {
        Report("cannot open the window");
        Shutdown();
        return false;
    }
    SetWindowIcon(window_);
    x11_ = X11LinkOf(window_);
    if (x11_) {
        WatchX11(x11_, DisplayWentAway);
    }
    wayland_ = WaylandDisplayOf(window_);
    WatchHangUp();
    // The cursor appears when the program shows it (mouse function 1).
    SDL_ShowCursor(SDL_DISABLE);
    // Any size the user gives it, the screen once at the least; the picture is drawn at the
    // largest whole factor that fits, centred (see Present).
    SDL_SetWindowMinimumSize(window_, ScreenWidth, ScreenHeight);
    FitInto(usable);
    SDL_ShowWindow(window_);
    // A window that cannot be drawn into would wait for clicks on a picture that never appears:
    // that is a failed start-up, which the program reports.
    if (SDL_GetWindowSurface(window_) == nullptr) {
        Report("cannot reach the window surface");
        Shutdown();
        return false;
    }

    SDL_DisplayMode mode;
    int hz = DefaultRefreshHz;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
        mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    frameMs_ = static_cast<std::uint64_t>(1000 / hz);
    kernel_ = &kernel;
    dirty_ = false;
    exposed_ = false;
    quit_ = false;
    gone_ = false;
    inputSinceRead_ = true;
    pressedSinceRead_ = 0;
    keys_.clear();
    leftKeys_ = 0;
    buttonsUncertain_ = false;
    nextPresentAt_ = 0;
    return true;
}

void SdlWindow::FitInto(const SDL_Rect& usable) {
    // The frame that the window manager puts round the window counts against the desktop too.
    Frame frame;
    if (x11_) {
        frame = X11FrameOf(x11_);
    } else if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom,
                                        &frame.right) != 0) {
        frame = Frame{};
    }
    int w = usable.w - frame.left - frame.right;
    int h = usable.h - frame.top - frame.bottom;
    scale_ = ScaleToFit(w, h);
    SDL_SetWindowSize(window_, ScreenWidth * scale_, ScreenHeight * scale_);
    // Where the frame's outer corner goes: window managers place a new window's frame at the
    // position it asks for.
    SDL_SetWindowPosition(window_, usable.x + std::max(0, (w - ScreenWidth * scale_) / 2),
                          usable.y + std::max(0, (h - ScreenHeight * scale_) / 2));
}

void SdlWindow::Close() {
    Shutdown();
}

void SdlWindow::Shutdown() {
    UnwatchHangUp();
    if (converted_ != nullptr) {
        SDL_FreeSurface(converted_);
        converted_ = nullptr;
    }
    if (indexed_ != nullptr) {
        SDL_FreeSurface(indexed_);
        indexed_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (x11_) {
        StopWatchingX11(x11_);
    }
    if (started_) {
        SDL_Quit();
        started_ = false;
    }
    kernel_ = nullptr;
    x11_ = X11Link{};
    wayland_ = nullptr;
    scale_ = 0;
}

bool SdlWindow::Reset() {
    if (window_ == nullptr) {
        return false;
    }
    HandleEvents();
    // Presses before the reset do not count.
    pressedSinceRead_ = 0;
    PresentIfDue();
    return true;
}

void SdlWindow::ShowCursor() {
    if (window_ == nullptr) {
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    HandleEvents();
    PresentIfDue();
}

MouseReading SdlWindow::Read() {
    if (window_ == nullptr) {
        return MouseReading{0, 0, 0};
    }
    HandleEvents();
    PresentIfDue();
    // Reporting the same state again with nothing new would only make the program poll once
    // more, without effect unless the left button alone is held: wait until something happens.
    // A change of the picture that waits for its frame is shown meanwhile.
    while (!quit_ && !inputSinceRead_ && HeldButtons() != LeftButton) {
        int waitMs = MsUntilPresent();
        WaitForInput(waitMs < 0 ? IdleWaitMs : std::max(waitMs, 1));
        HandleEvents();
        PresentIfDue();
    }
    inputSinceRead_ = false;
    // Once the window is closed, every read reports the right button alone: the program ends as
    // if it had been pressed.
    // A closed window is the right button: first let go, then pressed for good, so that a loop
    // that waits for the button to be seen up before it counts a press ends too.
    if (quit_) {
        const Word buttons = quitSeenUp_ ? RightButton : Word{0};
        quitSeenUp_ = true;
        return MouseReading{buttons, 0, 0};
    }
    MouseReading reading{static_cast<Word>(HeldButtons() | pressedSinceRead_), 0, 0};
    pressedSinceRead_ = 0;
    Position(reading.x, reading.y);
    return reading;
}

bool SdlWindow::KeyWaiting() {
    if (window_ == nullptr) {
        return false;
    }
    HandleEvents();
    return !keys_.empty();
}

Word SdlWindow::ReadKey() {
    if (!KeyWaiting()) {
        return 0;
    }
    const Word key = keys_.front();
    keys_.pop_front();
    return key;
}

void SdlWindow::SetStatus(const std::string& line) {
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, (line.empty() ? title_ : title_ + " - " + line).c_str());
    }
}

void SdlWindow::WaitForInput(int ms) {
    SDL_Event event;
    if (x11_) {
        WaitForX11Input(x11_, ms);
    } else if (SDL_WaitEventTimeout(&event, ms) == 1) {
        Handle(event);
    }
}

void SdlWindow::SetRate(int framesPerSecond) {
    rate_ = std::clamp(framesPerSecond, MinWatchRate, MaxWatchRate);
}

bool SdlWindow::ShowFrame(std::string_view caption) {
    if (window_ == nullptr) {
        return true;
    }
    watched_ = true;
    caption_ = caption;
    showingFrame_ = true;
    const bool goOn = Hold(caption_, static_cast<std::uint64_t>(1000 / rate_));
    showingFrame_ = false;
    return goOn;
}

bool SdlWindow::Hold(const std::string& caption, std::uint64_t ms) {
    SetStatus(caption);
    HandleEvents();
    // Every frame is shown, whatever the display's own rate.
    if (kernel_->TakeChanged() || dirty_ || exposed_) {
        Present();
        dirty_ = false;
        exposed_ = false;
        nextPresentAt_ = SDL_GetTicks64() + frameMs_;
    }
    HandleUntil(SDL_GetTicks64() + ms, true);
    return !quit_ && (pressedSinceRead_ & RightButton) == 0 && HeldButtons() != RightButton;
}

void SdlWindow::SetCaption(std::string_view caption) {
    caption_ = caption;
    SetStatus(caption_);
}

bool SdlWindow::ShowStep(std::string_view caption) {
    if (window_ == nullptr) {
        return true;
    }
    // Held as a frame is, without the frame's keys: the right button ends it early.
    return Hold(std::string(caption), StepMs);
}

void SdlWindow::HandleUntil(std::uint64_t until, bool frame) {
    for (;;) {
        HandleEvents();
        PresentIfDue();
        if (quit_ ||
            (frame && ((pressedSinceRead_ & RightButton) != 0 || HeldButtons() == RightButton))) {
            return;
        }
        const bool held = frame && held_;
        const std::uint64_t now = SDL_GetTicks64();
        if (!held && now >= until) {
            return;
        }
        int waitMs = held ? IdleWaitMs : static_cast<int>(until - now);
        const int presentMs = MsUntilPresent();
        if (presentMs >= 0) {
            waitMs = std::min(waitMs, std::max(presentMs, 1));
        }
        WaitForInput(waitMs);
    }
}

void SdlWindow::MarkTrace(const PixelRect& cell) {
    if (!marker_ || marker_->x0 != cell.x0 || marker_->y0 != cell.y0 || marker_->x1 != cell.x1 ||
        marker_->y1 != cell.y1) {
        marker_ = cell;
        exposed_ = true;
    }
}

void SdlWindow::ClearTraceMark() {
    if (marker_) {
        marker_.reset();
        exposed_ = true;
    }
}

void SdlWindow::AwaitTraceFrame() {
    if (window_ == nullptr) {
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    const std::uint64_t frame = static_cast<std::uint64_t>(1000 / rate_);
    if (nextTraceRead_ > now) {
        HandleUntil(nextTraceRead_, false);
    }
    nextTraceRead_ = std::max(nextTraceRead_, now) + frame;
}

bool SdlWindow::HandleWatchKey(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
        case SDLK_EQUALS:  // + without Shift on many layouts
            SetRate(rate_ * 2);
            break;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            SetRate(rate_ / 2);
            break;
        case SDLK_SPACE:
            if (showingFrame_) {
                if (key.repeat == 0) {
                    held_ = !held_;
                    SetStatus(held_ ? caption_ + " (paused: space goes on)" : caption_);
                }
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

void SdlWindow::DrawMarker(SDL_Surface* target, const SDL_Rect& place, int scale) {
    // A ring one screen pixel wide round the inside of the cell's square, drawn in the window
    // only: the screen keeps the cell's own pixels.
    const PixelRect& c = *marker_;
    const int x0 = place.x + c.x0 * scale, y0 = place.y + c.y0 * scale;
    const int w = (c.x1 - c.x0 + 1) * scale, h = (c.y1 - c.y0 + 1) * scale;
    SDL_Rect clip{place.x, place.y, place.w, place.h};
    SDL_SetClipRect(target, &clip);
    const Rgb& mark = DefaultPalette[13];
    const Uint32 colour = SDL_MapRGB(target->format, mark.r, mark.g, mark.b);
    const SDL_Rect sides[] = {{x0, y0, w, scale},
                              {x0, y0 + h - scale, w, scale},
                              {x0, y0, scale, h},
                              {x0 + w - scale, y0, scale, h}};
    for (const SDL_Rect& side : sides) {
        SDL_FillRect(target, &side, colour);
    }
    SDL_SetClipRect(target, nullptr);
}

void SdlWindow::HandleEvents() {
    if (HangUpCame()) {
        quit_ = true;
    }
    // Pumping is what brings the window system's events in: without it nothing ever changes.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        Handle(event);
    }
    if (!gone_ && x11_ && X11WindowDestroyed()) {
        // Somebody else destroyed the window: the end, as if it had been closed.
        gone_ = true;
        quit_ = true;
        SayDisplayWentAway();
    }
}

void SdlWindow::Handle(const SDL_Event& event) {
    inputSinceRead_ = true;
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            // SDL's word also for a compositor that went away.
            if (!gone_ && wayland_ != nullptr && WaylandConnectionBroken(wayland_)) {
                gone_ = true;
                SayDisplayWentAway();
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    exposed_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A key released while another window has the focus is never heard of.
                    leftKeys_ = 0;
                    [[fallthrough]];
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_LEAVE:
                    // A button held now may be released where this window hears nothing of it.
                    buttonsUncertain_ =
                        buttonsUncertain_ || SDL_GetMouseState(nullptr, nullptr) != 0;
                    break;
                default:
                    break;
            }
            break;
        case SDL_SYSWMEVENT:
            NoteX11Event(x11_, event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            pressedSinceRead_ |= ButtonBit(event.button.button);
            break;
        case SDL_KEYDOWN:
            HandleKey(event.key);
            break;
        case SDL_KEYUP:
            leftKeys_ &= ~LeftKeyBit(event.key.keysym.sym);
            break;
        default:
            break;
    }
}

void SdlWindow::HandleKey(const SDL_KeyboardEvent& key) {
    // While a frame of a watched run is shown, space holds it instead: the trace has not begun.
    const bool heldFrame = watched_ && HandleWatchKey(key);
    // Space or Enter held is the left button, pressed once however long the key repeats; with
    // Ctrl, Alt or the system key it is not (Alt+Enter is full screen).
    const unsigned leftKey = heldFrame ? 0 : LeftKeyBit(key.keysym.sym);
    if (leftKey != 0 && key.repeat == 0 &&
        (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
        leftKeys_ |= leftKey;
        pressedSinceRead_ |= LeftButton;
    }
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool altOrGui = (key.keysym.mod & (KMOD_ALT | KMOD_GUI)) != 0;
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_q:  // alone or with Ctrl
            // As the close button: the end, as the right button.
            quit_ = quit_ || !altOrGui;
            break;
        case SDLK_F11:
            if (key.repeat == 0 && !altOrGui) {
                ToggleFullscreen();
            }
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (key.repeat == 0 && alt) {
                ToggleFullscreen();
            }
            break;
        default:
            break;
    }
    // Every key with a character waits to be read, repeats too, as a keyboard buffer takes them.
    const Word code = KeyCode(key.keysym);
    if (code != 0 && keys_.size() < KeyBufferSize) {
        keys_.push_back(code);
    }
}

void SdlWindow::ToggleFullscreen() {
    // The desktop's own resolution: the picture is scaled and centred in it as in any window.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    exposed_ = true;
}

Word SdlWindow::HeldButtons() {
    Uint32 mask = SDL_GetMouseState(nullptr, nullptr);
    if (buttonsUncertain_) {
        // SDL may still see a button held that was released elsewhere. The X server knows;
        // without one, a button counts as released until SDL has seen it released.
        if (mask == 0) {
            buttonsUncertain_ = false;
        } else {
            mask = x11_ ? X11PointerButtons(x11_) : 0;
        }
    }
    Word held = leftKeys_ != 0 ? LeftButton : 0;
    if ((mask & SDL_BUTTON_LMASK) != 0) {
        held |= LeftButton;
    }
    if ((mask & SDL_BUTTON_RMASK) != 0) {
        held |= RightButton;
    }
    if ((mask & SDL_BUTTON_MMASK) != 0) {
        held |= MiddleButton;
    }
    return held;
}

void SdlWindow::Position(Word& x, Word& y) const {
    int wx = 0, wy = 0, w = 0, h = 0;
    SDL_GetMouseState(&wx, &wy);
    SDL_GetWindowSize(window_, &w, &h);
    int scale = ScaleToFit(w, h);
    x = ToScreen(wx, (w - ScreenWidth * scale) / 2, scale, ScreenWidth);
    y = ToScreen(wy, (h - ScreenHeight * scale) / 2, scale, ScreenHeight);
}

bool SdlWindow::PresentWaiting() {
    if (kernel_->TakeChanged()) {
        dirty_ = true;
    }
    return dirty_ || exposed_;
}

int SdlWindow::MsUntilPresent() {
    if (!PresentWaiting()) {
        return -1;
    }
    std::uint64_t now = SDL_GetTicks64();
    return now >= nextPresentAt_ ? 0 : static_cast<int>(nextPresentAt_ - now);
}

void SdlWindow::PresentIfDue() {
    if (!PresentWaiting()) {
        return;
    }
    // At most once per frame, for changes and exposes alike: a window dragged over this one
    // exposes it without pause.
    std::uint64_t now = SDL_GetTicks64();
    if (now < nextPresentAt_) {
        return;
    }
    Present();
    dirty_ = false;
    exposed_ = false;
    nextPresentAt_ = now + frameMs_;
}

void SdlWindow::Present() {
    if (gone_) {
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
        Report("cannot reach the window surface");
        return;
    }
    // An 8-bit palette surface cannot be scaled into another format in one blit: convert it
    // into the window's own format first (which may be anything, 16 or 32 bits), then scale.
    if (converted_ != nullptr && converted_->format->format != target->format->format) {
        SDL_FreeSurface(converted_);
        converted_ = nullptr;
    }
    if (converted_ == nullptr) {
        converted_ = SDL_CreateRGBSurfaceWithFormat(
            0, ScreenWidth, ScreenHeight, target->format->BitsPerPixel, target->format->format);
        if (converted_ == nullptr) {
            Report("cannot make a surface in the window's format");
            return;
        }
    }
    // Whole pixels, centred, in case the window system made the window another size.
    int scale = ScaleToFit(target->w, target->h);
    scale_ = scale;
    SDL_Rect place{(target->w - ScreenWidth * scale) / 2, (target->h - ScreenHeight * scale) / 2,
                   ScreenWidth * scale, ScreenHeight * scale};
    bool fills = place.x == 0 && place.y == 0 && place.w == target->w && place.h == target->h;
    if (SDL_BlitSurface(indexed_, nullptr, converted_, nullptr) != 0 ||
        (!fills && SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0)) != 0) ||
        (scale == 1 ? SDL_BlitSurface(converted_, nullptr, target, &place)
                    : SDL_BlitScaled(converted_, nullptr, target, &place)) != 0) {
        Report("cannot show the screen");
        return;
    }
    if (marker_) {
        DrawMarker(target, place, scale);
    }
    if (SDL_UpdateWindowSurface(window_) != 0) {
        Report("cannot show the screen");
    }
}

void SdlWindow::Report(const char* what) {
    // Once: the program goes on without the picture, and the terminal is not flooded.
    if (errorReported_) {
        return;
    }
    errorReported_ = true;
    std::string line = std::string("gridrace: window: ") + what + ": " + SDL_GetError() + "\n";
    ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    (void)written;
}

}  // namespace gridrace
