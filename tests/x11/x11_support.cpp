/*
 * Gives the window tests an X server, a window manager or a Wayland compositor of their own, and
 * lets them look at and steer windows from outside the program under test. The X server object
 * points DISPLAY at its server; the other helpers and the short-lived Xlib connections find it
 * through that variable, so it has to be created first and destroyed last. Start-up failures are
 * kept as a text in the object, and the window queries report theirs as false, 0 or an empty
 * result. For pictures, external programs dump a window into a scratch directory; the dump is read
 * back as RGB and compared with the screen's palette indices turned into RGB, an empty string
 * meaning that no pixel differs.
 */
#include "x11/x11_support.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "test_support.hpp"

namespace gridrace::test {

namespace {

// The pointers lead into the strings of `argv`, so the result is good only while `argv` lives
// unchanged. execvp finds the end of the list by the null pointer, and its parameter type is why
// the const is cast away.
std::vector<char*> CArgs(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    return args;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int IgnoreXError(::Display*, XErrorEvent*) {
    return 0;
}

// A connection to the X server of DISPLAY. Errors are ignored while it is open: the windows
// asked about may go away at any moment, and Xlib would end the whole test for that.
class Connection {
public:
    // The error handler belongs to the whole process, not to this connection: while the object
    // lives, errors on other Xlib connections of the test are ignored too. Without a server the
    // display is null, which callers test through operator bool before using it.
    Connection() : display_(XOpenDisplay(nullptr)), previous_(XSetErrorHandler(IgnoreXError)) {}
    ~Connection() {
        if (display_ != nullptr) {
            // X errors arrive some time after the request that caused them. The round trip brings
            // in the last ones while IgnoreXError is still installed; the earlier handler comes
            // back only after that.
            XSync(display_, False);
            XCloseDisplay(display_);
        }
        XSetErrorHandler(previous_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return display_ != nullptr; }
    ::Display* get() const { return display_; }

private:
    ::Display* display_;
    XErrorHandler previous_;
};

// Starts a server of the test (an X server, a window manager, a compositor): output to
// /dev/null, a process group of its own so that nothing sent to the test's group reaches it, and
// it ends with the test however the test ends.
pid_t StartServer(const std::vector<std::string>& argv) {
    // A program that cannot be executed does not show here: the child ends with 127 and the caller
    // notices that the server never becomes ready. The death signal set below stays in force
    // across execvp, and Linux sends it when the thread that forked ends.
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char*> args = CArgs(argv);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

void StopServer(pid_t pid) {
    // A pid of -1 means never started or already stopped. It must not reach kill, which takes -1
    // as every process it may signal. The wait after the signal has no time limit and returns once
    // the server has gone, leaving no zombie.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status;
        ::waitpid(pid, &status, 0);
    }
}

// Saves the variables `names` and sets or removes them as `values` say.
std::vector<std::optional<std::string>> SetEnvironment(
    const std::vector<const char*>& names, const std::vector<const char*>& values) {
    std::vector<std::optional<std::string>> previous;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may not survive the change. A variable that was not set is kept as nullopt, so that it
        // is later removed and not set to an empty text.
        const char* value = std::getenv(names[i]);
        previous.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
    }
    return previous;
}

void RestoreEnvironment(const std::vector<const char*>& names,
                        const std::vector<std::optional<std::string>>& previous) {
    // Counts over `previous`, not `names`: an object whose constructor gave up before changing the
    // environment has an empty list here, and nothing is touched.
    for (std::size_t i = 0; i < previous.size(); ++i) {
        previous[i] ? ::setenv(names[i], previous[i]->c_str(), 1) : ::unsetenv(names[i]);
    }
}

// A window's title: its WM_NAME, or its _NET_WM_NAME when it sets only that.
std::string NameOf(::Display* display, ::Window window) {
    std::string title;
    char* name = nullptr;
    // Xlib allocates the name, so it is copied and then released with XFree.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
        return title;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Reads at most 256 units of 32 bits, that is 1024 bytes of title. The format is looked at
    // only after Success, when it has been filled in; 8 means that `count` is a number of bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return title;
}

// A private directory for scratch files of these helpers, removed at the end of the process.
const TempDir& Scratch() {
    // Made at the first call, so a process that needs no scratch file creates no directory.
    static TempDir dir;
    return dir;
}

}  // namespace

// What picks the display that SDL uses.
const std::vector<const char*> kDisplayVariables{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// On failure error_ is set and the environment stays as it was. On success DISPLAY names the new
// server until the destructor puts the old values back.
XServer::XServer(int width, int height, int depth) {
    int fds[2];
    // The server gets the end it writes to.
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFD, 0) != 0) {
        error_ = "pipe failed";
        return;
    }
    // With -displayfd the server picks a free number itself, so servers running side by side do
    // not collide. -noreset keeps it from resetting whenever its last client leaves, which happens
    // often with connections as short as the ones here. The parent then closes its copy of the
    // writing end; otherwise a server that dies early would give no end of file and the loop below
    // would sit out its 20 seconds.
    pid_ = StartServer({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x" +
                            std::to_string(depth),
                        "-nolisten", "tcp", "-noreset"});
    ::close(fds[1]);
    // The server writes its display number when it is ready for clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos) {
        // Worked out anew on each round, so the 20 seconds cover all reads together and not each
        // one.
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        char buf[32];
        ssize_t n = 0;
        if (left <= 0 || ::poll(&p, 1, left) <= 0 || (n = ::read(fds[0], buf, sizeof buf)) <= 0) {
            break;
        }
        // The number may come in pieces, "1" and then "2\n", so reading goes on to the newline.
        // atoi stops there, and the display becomes ":12".
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (pid_ < 0 || number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start (is the package xvfb installed? scripts/install-deps.sh)";
        return;
    }
    char name[16];
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    display_ = name;
    // Nothing else to choose from: no Wayland display, no video driver forced.
    previous_ = SetEnvironment(kDisplayVariables, {display_.c_str(), nullptr, nullptr});
}

// Ends the server early, for a test of what happens when it goes away. The environment still names
// it until destruction, and the -1 keeps the destructor from signalling the pid a second time.
void XServer::Stop() {
    StopServer(pid_);
    pid_ = -1;
}

XServer::~XServer() {
    // Server objects save and restore overlapping variables, so they must be destroyed in the
    // reverse order of their creation; otherwise an older value would overwrite the one to be
    // kept.
    StopServer(pid_);
    RestoreEnvironment(kDisplayVariables, previous_);
}

WindowManager::WindowManager() {
    pid_ = StartServer({"openbox", "--sm-disable"});
    // Ready once it answers: it claims the screen before it has loaded its theme, and only then
    // tells the frame it will put round a window (which the program asks for).
    Connection display;
    if (!display) {
        error_ = "no X server";
        return;
    }
    ::Window probe = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0,
                                         10, 10, 0, 0, 0);
    Atom extents = XInternAtom(display.get(), "_NET_FRAME_EXTENTS", False);
    // The request is sent again on each try, because one sent before the manager listens is lost.
    // The manager answers by setting _NET_FRAME_EXTENTS on the probe, which is never mapped, so
    // finding that property in its list is the sign of readiness.
    bool ready = WaitFor(
        [&] {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = probe;
            event.xclient.message_type =
                XInternAtom(display.get(), "_NET_REQUEST_FRAME_EXTENTS", False);
            event.xclient.format = 32;
            // Goes to the root window with the two substructure masks, since that is where a
            // window manager selects for such requests.
            XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
            XSync(display.get(), False);
            int count = 0;
            Atom* properties = XListProperties(display.get(), probe, &count);
            bool answered = false;
            for (int i = 0; i < count; ++i) {
                answered = answered || properties[i] == extents;
            }
            if (properties != nullptr) {
                XFree(properties);
            }
            return answered;
        },
        std::chrono::seconds(10));
    XDestroyWindow(display.get(), probe);
    if (!ready) {
        error_ = "openbox did not start (is the package openbox installed? "
                 "scripts/install-deps.sh)";
    }
}

WindowManager::~WindowManager() {
    StopServer(pid_);
}

// DISPLAY is not among these: the compositor runs as a client of the X server and shows its output
// in a window there.
const std::vector<const char*> kWaylandVariables{"WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                                 "XDG_RUNTIME_DIR"};

Compositor::Compositor(int width, int height) {
    static int count = 0;
    // A directory for each compositor, so that a socket left by an earlier one cannot pass for
    // this one's.
    runtimeDir_ = Scratch() / ("wayland" + std::to_string(++count));
    std::filesystem::create_directory(runtimeDir_);
    std::filesystem::permissions(runtimeDir_, std::filesystem::perms::owner_all);
    const std::string socket = "gridrace-test";
    // Has to come before the start: the compositor inherits XDG_RUNTIME_DIR and creates its socket
    // in that directory, where clients then look for the name in WAYLAND_DISPLAY.
    previous_ = SetEnvironment(kWaylandVariables,
                               {socket.c_str(), "wayland", runtimeDir_.c_str()});
    // The pixman renderer draws without OpenGL, the same on every machine.
    pid_ = StartServer({"weston", "--backend=x11-backend.so", "--socket=" + socket,
                        "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                        "--use-pixman", "--no-config", "--idle-time=0"});
    output_ = FindWindow("Weston Compositor - screen0", std::chrono::seconds(10));
    // Both are needed: the output window for capturing, the socket for clients to connect. When
    // the window has not appeared, the second wait is skipped, so a failed start costs about 10
    // seconds and not 20.
    bool ready = output_ != 0 && WaitFor([&] { return std::filesystem::exists(
                                                    runtimeDir_ + "/" + socket); },
                                         std::chrono::seconds(10));
    if (!ready) {
        error_ = "weston did not start (is the package weston installed? "
                 "scripts/install-deps.sh)";
    }
}

void Compositor::Stop() {
    StopServer(pid_);
    pid_ = -1;
}

Compositor::~Compositor() {
    StopServer(pid_);
    RestoreEnvironment(kWaylandVariables, previous_);
}

Child::Child(const std::vector<std::string>& argv, const std::string& dir) {
    // The number keeps the output files of several children apart. As the output goes to files, it
    // can be read while the child still runs.
    static int count = 0;
    std::string base = Scratch() / ("child" + std::to_string(++count));
    outPath_ = base + ".out";
    errPath_ = base + ".err";
    pid_ = StartProcess(argv, dir, outPath_, errPath_);
}

Child::~Child() {
    if (Running()) {
        ::kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
}

// Asks every 5 ms without blocking. The exit code is remembered because a process can be collected
// only once; later calls return it at once. A timeout of 0 still makes one check, as the clock is
// looked at after waitpid. The result is empty on timeout or when waitpid fails.
std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!exitCode_ && pid_ > 0) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitCode_ = ExitCodeOf(status);
        } else if (r < 0 || std::chrono::steady_clock::now() >= end) {
            break;
        } else {
            ::usleep(5000);
        }
    }
    return exitCode_;
}

// Not a pure query: a child that has ended is collected here and its exit code stored.
bool Child::Running() {
    return pid_ > 0 && !Wait(std::chrono::milliseconds(0));
}

std::string Child::Out() const {
    return Slurp(outPath_);
}
std::string Child::Err() const {
    return Slurp(errPath_);
}

// Reads the child's entry in /proc, which lasts until Wait or Running has collected its exit, so
// it has to be called before that.
std::chrono::milliseconds Child::CpuTime() const {
    std::string stat = Slurp("/proc/" + std::to_string(pid_) + "/stat");
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // The command name may itself hold spaces or parentheses, hence the search for the last ")".
    // Two characters further on starts field 3, the state, which is why the count begins at 3.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i >= 14) {
            ticks += std::stol(field);
        }
    }
    // Multiplied before dividing to keep the fraction of a second: 250 ticks at 100 a second give
    // 2500 ms.
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// Runs a program to its end and returns its exit code, 127 when it cannot be executed and -1 when
// no pipe can be made. Standard output goes to `out`, or to /dev/null without it; standard error
// stays that of the test.
int Run(const std::vector<std::string>& argv, std::string* out) {
    int fds[2];
    if (out != nullptr && ::pipe(fds) != 0) {
        return -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out != nullptr ? fds[1] : null, 1);
        if (out != nullptr) {
            ::close(fds[0]);
        }
        std::vector<char*> args = CArgs(argv);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (out != nullptr) {
        ::close(fds[1]);
        out->clear();
        char buf[4096];
        ssize_t n;
        // Reads to the end before waiting for the exit: a child with more output than the pipe
        // holds would block in its write, and a wait placed first would never return. The end of
        // file comes only because the parent has closed its own writing end.
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
            out->append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ExitCodeOf(status);
}

// A viewable window titled `title` among `window` and the windows inside it (a window manager
// puts its clients inside frames of its own); 0 if none.
::Window FindIn(::Display* display, ::Window window, const std::string& title) {
    XWindowAttributes attrs;
    // Viewable means that the window and all its ancestors are mapped, so a hidden window is
    // passed over although its title fits, and the search goes on inside it. A window that
    // vanishes during the walk just fails its queries.
    if (NameOf(display, window) == title && XGetWindowAttributes(display, window, &attrs) &&
        attrs.map_state == IsViewable) {
        return window;
    }
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = FindIn(display, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

unsigned long FindWindow(const std::string& title, std::chrono::milliseconds timeout) {
    Connection display;
    if (!display) {
        return 0;
    }
    unsigned long found = 0;
    // Searches the whole tree again on each try, since the window may appear, or be put into a
    // frame, between two tries.
    WaitFor(
        [&] {
            found = FindIn(display.get(), DefaultRootWindow(display.get()), title);
            return found != 0;
        },
        timeout);
    return found;
}

// The size is that of the inside, without border or the manager's frame. On failure the two
// outputs keep their values.
bool WindowSize(unsigned long window, int& width, int& height) {
    Connection display;
    XWindowAttributes attrs;
    if (!display || XGetWindowAttributes(display.get(), window, &attrs) == 0) {
        return false;
    }
    width = attrs.width;
    height = attrs.height;
    return true;
}

// Reads WM_NAME alone, unlike NameOf, which falls back to _NET_WM_NAME; a window without it gives
// an empty string.
std::string WindowTitle(unsigned long window) {
    Connection display;
    char* name = nullptr;
    std::string title;
    if (display && XFetchName(display.get(), window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool FrameGeometry(unsigned long window, int& x, int& y, int& width, int& height) {
    Connection display;
    if (!display) {
        return false;
    }
    ::Window frame = window;
    // Climbs from the window to the ancestor that lies directly on the root: the manager's frame,
    // or the window itself when nothing has reparented it. Only the parent is wanted, so the list
    // of children is released at once.
    for (;;) {
        ::Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display.get(), frame, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root) {
            break;
        }
        frame = parent;
    }
    XWindowAttributes attrs;
    if (XGetWindowAttributes(display.get(), frame, &attrs) == 0) {
        return false;
    }
    // Positions are relative to the parent, which is the root here, so they are screen coordinates
    // of the border's outer corner. The size leaves the border out, hence twice its width: 640
    // with a border of 1 gives 642.
    x = attrs.x;
    y = attrs.y;
    width = attrs.width + 2 * attrs.border_width;
    height = attrs.height + 2 * attrs.border_width;
    return true;
}

bool DestroyWindow(unsigned long window) {
    Connection display;
    if (!display) {
        return false;
    }
    // The window may belong to another client. True means that the request was made, not that the
    // window existed, as the error for an unknown one is ignored; after the XSync the server has
    // dealt with it.
    XDestroyWindow(display.get(), window);
    XSync(display.get(), False);
    return true;
}

// Asks the window manager, through the root window, to flip one or two states at once; without a
// manager nobody acts on it. True means only that the event was sent, so callers have to wait for
// the effect.
bool ToggleWindowState(unsigned long window, const char* first, const char* second) {
    Connection display;
    if (!display) {
        return false;
    }
    auto state = [&](const char* name) -> long {
        // "FULLSCREEN" becomes the atom _NET_WM_STATE_FULLSCREEN; 0 in place of a second state
        // means that there is none.
        return name == nullptr ? 0
                               : static_cast<long>(XInternAtom(
                                     display.get(), ("_NET_WM_STATE_" + std::string(name)).c_str(),
                                     False));
    };
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // toggle
    event.xclient.data.l[1] = state(first);
    event.xclient.data.l[2] = state(second);
    event.xclient.data.l[3] = 1;  // asked by an application
    bool sent = XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    XSync(display.get(), False);
    return sent;
}

bool SendCloseRequest(unsigned long window) {
    Connection display;
    if (!display) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. It is a
    // request, and that program decides what to do about it.
    bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    XSync(display.get(), False);
    return sent;
}

Picture ScreenPicture(const Screen& screen) {
    Picture p{ScreenWidth, ScreenHeight, {}};
    p.rgb.reserve(std::size_t(ScreenWidth) * ScreenHeight * 3);
    for (const auto& row : screen.pixels) {
        for (std::uint8_t index : row) {
            // Only the low four bits choose the colour, so 0x17 and 0x07 look the same. The
            // default palette is used whatever the program does with its colours.
            const Rgb& c = DefaultPalette[index & 0x0F];
            p.rgb.insert(p.rgb.end(), {c.r, c.g, c.b});
        }
    }
    return p;
}

namespace {

// Compares every pixel of `window` with the colour `expected` gives it; `describe` names the
// place of the first that differs.
template <typename Expected, typename Describe>
std::string Differences(const Picture& window, int depth, Expected expected, Describe describe) {
    std::ostringstream out;
    // Bits of red, green and blue that the display keeps. ImageMagick widens the 5- and 6-bit
    // channels of a 16-bit dump a step too high (0 reads as 8); the palette's levels lie ten and
    // more steps apart, so one step of slack still tells every colour from every other.
    const int bits[3] = {depth == 16 ? 5 : 8, depth == 16 ? 6 : 8, depth == 16 ? 5 : 8};
    const int slack = depth == 16 ? 1 : 0;
    long differ = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint8_t* got = window.At(x, y);
            const std::uint8_t* want = expected(x, y);
            bool same = true;
            // Both sides are cut down to the bits the display keeps. At depth 16 a red of 170 is
            // level 21; a dump reading 178 gives 22 and passes, while 85 gives 10 and does not. At
            // depth 24 nothing is shifted and the values must be equal.
            for (int i = 0; i < 3; ++i) {
                same = same &&
                       std::abs((got[i] >> (8 - bits[i])) - (want[i] >> (8 - bits[i]))) <= slack;
            }
            // The count goes up only for a differing pixel, and the text is written only for the
            // first, so a wholly wrong picture still gives one short message.
            if (!same && differ++ == 0) {
                out << "window pixel (" << x << ", " << y << ") of " << describe(x, y) << " is rgb("
                    << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2])
                    << "), should be rgb(" << int(want[0]) << ", " << int(want[1]) << ", "
                    << int(want[2]) << ")";
            }
        }
    }
    if (differ > 0) {
        out << "; " << differ << " window pixels differ";
    }
    return out.str();
}

}  // namespace

std::string ScreenDifferences(const Picture& window, int scale, const Picture& screen, int depth) {
    // Checked first because the lookups below divide by the scale and rely on the result lying
    // inside the screen. At scale 2 the window pixels 100 and 101 both belong to screen pixel 50.
    if (window.width != screen.width * scale || window.height != screen.height * scale) {
        std::ostringstream out;
        out << "the window shows " << window.width << " x " << window.height << ", not "
            << screen.width << " x " << screen.height << " scaled by " << scale;
        return out.str();
    }
    return Differences(
        window, depth, [&](int x, int y) { return screen.At(x / scale, y / scale); },
        [&](int x, int y) {
            return "screen pixel (" + std::to_string(x / scale) + ", " +
                   std::to_string(y / scale) + ")";
        });
}

std::string CentredScreenDifferences(const Picture& window, const Picture& screen, int depth) {
    // The largest whole factor that fits both ways, but at least 1. For a 640 x 480 screen in 2560
    // x 1440 it is min(4, 3) = 3, with borders of 320 at the sides and 0 at the top. An odd pixel
    // left over falls to the right or the bottom.
    const int scale =
        std::max(1, std::min(window.width / screen.width, window.height / screen.height));
    const int left = (window.width - screen.width * scale) / 2;
    const int top = (window.height - screen.height * scale) / 2;
    static const std::uint8_t black[3] = {0, 0, 0};
    // Has to be asked before dividing by the scale: -1 / 2 is 0 in C++, so a border pixel next to
    // the picture would pass for screen pixel 0.
    auto inside = [&](int sx, int sy) {
        return sx >= 0 && sy >= 0 && sx < screen.width * scale && sy < screen.height * scale;
    };
    return Differences(
        window, depth,
        [&](int x, int y) {
            int sx = x - left, sy = y - top;
            return inside(sx, sy) ? screen.At(sx / scale, sy / scale) : black;
        },
        [&](int x, int y) {
            int sx = x - left, sy = y - top;
            return inside(sx, sy) ? "screen pixel (" + std::to_string(sx / scale) + ", " +
                                        std::to_string(sy / scale) + ") at factor " +
                                        std::to_string(scale)
                                  : std::string("the border");
        });
}

// Looks for an exact copy of `part`, row by row from the top and from the left in each row, and
// leaves the first place found in x and y. They serve as the loop counters, so they mean nothing
// when the result is false.
bool FindPicture(const Picture& whole, const Picture& part, int& x, int& y) {
    auto rowMatches = [&](int atX, int atY, int row) {
        return std::memcmp(whole.At(atX, atY + row), part.At(0, row),
                           std::size_t(part.width) * 3) == 0;
    };
    // The bounds keep the part wholly inside: with a whole 10 high and a part 4 high, y runs from
    // 0 to 6. A part larger than the whole is never compared.
    for (y = 0; y + part.height <= whole.height; ++y) {
        for (x = 0; x + part.width <= whole.width; ++x) {
            int row = 0;
            while (row < part.height && rowMatches(x, y, row)) {
                ++row;
            }
            if (row == part.height) {
                return true;
            }
        }
    }
    return false;
}

// Has ImageMagick turn the picture into a binary PPM with 8 bits a channel, whose pixels can be
// taken over as they are. The path may carry a format prefix. Any failure gives a default Picture
// without pixels.
Picture ReadPicture(const std::string& path) {
    static int count = 0;
    std::string ppm = Scratch() / ("picture" + std::to_string(++count) + ".ppm");
    Picture p;
    if (Run({"convert", path, "-depth", "8", "ppm:" + ppm}) != 0) {
        return p;
    }
    std::ifstream in(ppm, std::ios::binary);
    // The header: "P6", width, height and the largest value, each after white space or a
    // comment line; one white-space character before the pixels.
    auto field = [&in]() {
        std::string word;
        while (in >> std::ws && in.peek() == '#') {
            in.ignore(1 << 20, '\n');
        }
        in >> word;
        return word;
    };
    std::string magic = field();
    p.width = std::atoi(field().c_str());
    p.height = std::atoi(field().c_str());
    int maxValue = std::atoi(field().c_str());
    // Takes exactly one character. Skipping white space in general would also eat pixels, since a
    // first colour value of 10 or 32 looks like a newline or a space.
    in.get();
    if (magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) {
        return Picture{};
    }
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    // A file with fewer pixels than its header promises sets the fail state, and the half-filled
    // picture is dropped.
    if (!in) {
        return Picture{};
    }
    return p;
}

Picture CaptureWindow(unsigned long window) {
    static int count = 0;
    std::string dump = Scratch() / ("window" + std::to_string(++count) + ".xwd");
    // xwd is a client of its own and finds the server through DISPLAY. Each dump gets a new
    // number, and the files stay until the scratch directory goes.
    if (Run({"xwd", "-silent", "-id", std::to_string(window), "-out", dump}) != 0) {
        return Picture{};
    }
    return ReadPicture("xwd:" + dump);
}

}  // namespace gridrace::test

// Under LeakSanitizer: the message bus library that SDL's video start-up opens keeps one buffer
// for the life of the process on purpose; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // The sanitizer's runtime finds this function by its plain C name. Leaks whose call stack
    // passes through a module matching the pattern are left out of the report; all others still
    // count.
    return "leak:libdbus-1.so\n";
}
