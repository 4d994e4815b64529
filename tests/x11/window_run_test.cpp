// Whole runs of the program in its window on a real X server, driven with the mouse as a user
// drives it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "test_support.hpp"
#include "x11/x11_support.hpp"

namespace gridrace {
namespace {

using namespace std::chrono_literals;
using test::DosLines;

const std::string kTitle = "gridrace - mapa11.txt";
// Start (2, 2), finish (4, 5); the route is (1, 1), (1, 2).
const std::string kSmallTrack = DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

// What a headless run on `track` leaves: the route and the screen at the end. With `mouse`, the
// buttons it reads (see --mouse); without, it traces the route. `options` go before the others.
struct Headless {
    std::string route;
    test::Picture screen;
};
Headless RunHeadless(const std::string& track, const char* mouse = nullptr,
                     std::vector<std::string> options = {}) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", track);
    std::vector<std::string> args = std::move(options);
    args.insert(args.end(), {"--headless", "--screenshot", "screen.png"});
    if (mouse != nullptr) {
        test::WriteFile(dir / "mouse.txt", mouse);
        args.insert(args.end(), {"--mouse", "mouse.txt"});
    }
    test::ProcessResult h = test::RunGridrace(args, dir.Path());
    EXPECT_EQ(h.exitCode, 0) << h.out << h.err;
    Headless result{test::ReadFile(dir / "vystup.out"), test::ReadPicture(dir / "screen.png")};
    EXPECT_EQ(result.screen.width, 640) << "cannot read the headless screenshot";
    return result;
}

// The program in a folder of its own, in a window on an X server of its own.
struct WindowRun {
    // Starts the program on `track` with `options` and waits until it reads the buttons: the
    // window is there and the route file has been created, which happens when the search is over.
    bool Start(const std::string& track, const std::vector<std::string>& options = {},
               const std::string& title = kTitle) {
        EXPECT_NE(x.Display(), "") << x.Error();
        if (x.Display().empty()) {
            return false;
        }
        test::WriteFile(dir / "mapa11.txt", track);
        std::vector<std::string> argv{test::GridraceBinary()};
        argv.insert(argv.end(), options.begin(), options.end());
        program.emplace(argv, dir.Path());
        id = test::FindWindow(title, 10s);
        EXPECT_NE(id, 0u) << "no window titled '" << title << "'; " << program->Err();
        bool reading = id != 0 && test::WaitFor([&] { return test::FileExists(Route()); }, 10s);
        EXPECT_TRUE(reading) << "no route file";
        return reading && test::Run({"xdotool", "mousemove", "--window", std::to_string(id), "100",
                                     "100"}) == 0;
    }

    // Holds `button` down for a few milliseconds: long enough to be seen by polls that run
    // back to back, as a person's click is.
    void Click(int button) {
        std::string b = std::to_string(button);
        ASSERT_EQ(test::Run({"xdotool", "mousedown", b, "sleep", "0.05", "mouseup", b}), 0);
    }

    // Clicks the left button in the middle of the cell's square, on a screen of squares
    // `pitch` pixels apart shown at twice its size.
    void ClickCell(int row, int col, int pitch) {
        const int px = 2 * ((col - 1) * pitch + 1 + pitch / 2);
        const int py = 2 * ((row - 1) * pitch + 1 + pitch / 2);
        ASSERT_EQ(test::Run({"xdotool", "mousemove", "--window", std::to_string(id),
                             std::to_string(px), std::to_string(py)}),
                  0);
        Click(1);
    }

    // Waits until the title tells `status`.
    bool Titled(const std::string& status) const {
        return test::WaitFor([&] { return test::WindowTitle(id) == kTitle + " - " + status; },
                             5s);
    }

    // What differs between the window, at twice the screen's size, and `screen`, once the
    // window has had a moment to show it; empty when nothing does.
    std::string DifferencesFrom(const test::Picture& screen) const {
        std::string differences;
        test::WaitFor(
            [&] {
                differences = test::ScreenDifferences(test::CaptureWindow(id), 2, screen, 24);
                return differences.empty();
            },
            3s);
        return differences;
    }

    std::string Route() const { return dir / "vystup.out"; }

    // Waits until the route file holds `route`.
    bool Wrote(const std::string& route) const {
        return test::WaitFor([&] { return test::ReadFile(Route()) == route; }, 5s);
    }

    std::optional<int> End() { return program->Wait(10s); }

    test::XServer x{1280, 1024, 24};
    test::TempDir dir;
    std::optional<test::Child> program;
    unsigned long id = 0;
};

TEST(WindowRun, TracesTheRouteWithTheMouseAndShowsWhatHeadlessShows) {
    // The same track headless, where the mouse holds the left button until the route is written.
    const Headless h = RunHeadless(kSmallTrack);
    const std::string& route = h.route;
    ASSERT_EQ(route, "1,1\r\n1,2\r\n");
    const test::Picture& expected = h.screen;

    WindowRun run;
    ASSERT_TRUE(run.Start(kSmallTrack));
    EXPECT_EQ(test::ReadFile(run.Route()), "");
    run.Click(1);
    EXPECT_TRUE(run.Wrote(route))
        << "route file: '" << test::ReadFile(run.Route()) << "'";

    // The route is painted: the window shows the headless screen, each pixel a square of the
    // window's factor, which is the largest that fits the 1280 x 1024 desktop.
    int width = 0, height = 0;
    ASSERT_TRUE(test::WindowSize(run.id, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    std::string differences;
    test::WaitFor(
        [&] {
            differences =
                test::ScreenDifferences(test::CaptureWindow(run.id), width / 640, expected, 24);
            return differences.empty();
        },
        3s);
    EXPECT_EQ(differences, "");

    run.Click(3);
    EXPECT_EQ(run.End(), 0) << run.program->Err();
    EXPECT_EQ(run.program->Out(), "");
    EXPECT_EQ(test::ReadFile(run.Route()), route);
}

// The exact route in the window: where the search gives up, with its line on standard error, and
// with --shortest, which searches not at all. Each as headless traces it.
TEST(WindowRun, TracesTheExactRoute) {
    struct Case {
        const char* name;
        std::string track;
        std::vector<std::string> options;
        std::string route;
        std::string err;
    };
    const Case cases[] = {
        // The finish is reached but never expanded: its neighbours are walls or reached.
        {"the search gives up",
         DosLines({"XXXXXXX", "XS....X", "X.....X", "X.....X", "X.....X", "X....CX", "XXXXXXX"}),
         {},
         "1,1\r\n1,2\r\n2,1\r\n",
         "gridrace: the search gives up (a whole round changes nothing); the exact route is "
         "traced instead\n"},
        // The search's route is 1,1 2,2; the exact route goes to the left first.
        {"--shortest",
         DosLines({"XXXXXXXXX", "X.......X", "X.......X", "X...S...X", "X.......X", "X.......X",
                   "XCCCCCCCX", "XXXXXXXXX"}),
         {"--shortest"}, "1,-1\r\n2,-2\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Headless h = RunHeadless(c.track, nullptr, c.options);
        ASSERT_EQ(h.route, c.route);
        WindowRun run;
        ASSERT_TRUE(run.Start(c.track, c.options));
        run.Click(1);
        EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(run.Route()) == c.route; }, 5s))
            << "route file: '" << test::ReadFile(run.Route()) << "'";
        int width = 0, height = 0;
        ASSERT_TRUE(test::WindowSize(run.id, width, height));
        std::string differences;
        test::WaitFor(
            [&] {
                differences = test::ScreenDifferences(test::CaptureWindow(run.id), width / 640,
                                                      h.screen, 24);
                return differences.empty();
            },
            3s);
        EXPECT_EQ(differences, "");
        run.Click(3);
        EXPECT_EQ(run.End(), 0) << run.program->Err();
        EXPECT_EQ(run.program->Err(), c.err);
    }
}

TEST(WindowRun, EndsOnTheRightButtonAClosedWindowOrSigterm) {
    struct Case {
        const char* name;
        void (*end)(WindowRun& run);
    };
    const Case cases[] = {
        {"right button", [](WindowRun& run) { run.Click(3); }},
        {"close request", [](WindowRun& run) { ASSERT_TRUE(test::SendCloseRequest(run.id)); }},
        {"SIGTERM", [](WindowRun& run) { ::kill(run.program->Pid(), SIGTERM); }},
        {"SIGHUP", [](WindowRun& run) { ::kill(run.program->Pid(), SIGHUP); }},
    };
    for (const Case& c : cases) {
        WindowRun run;
        ASSERT_TRUE(run.Start(kSmallTrack)) << c.name;
        c.end(run);
        EXPECT_EQ(run.End(), 0) << c.name << ": " << run.program->Err();
        EXPECT_EQ(run.program->Out(), "") << c.name;
        EXPECT_EQ(test::ReadFile(run.Route()), "") << c.name;
    }
}

TEST(WindowRun, LosingTheDisplayEndsAsTheCloseButtonDoes) {
    struct Case {
        const char* name;
        void (*end)(WindowRun& run);
    };
    const Case cases[] = {
        {"the X server ends", [](WindowRun& run) { run.x.Stop(); }},
        {"the window destroyed", [](WindowRun& run) { ASSERT_TRUE(test::DestroyWindow(run.id)); }},
        {"xkill", [](WindowRun& run) {
             ASSERT_EQ(test::Run({"xkill", "-id", std::to_string(run.id)}), 0);
         }},
    };
    for (const Case& c : cases) {
        WindowRun run;
        ASSERT_TRUE(run.Start(kSmallTrack)) << c.name;
        run.Click(1);
        const std::string route = "1,1\r\n1,2\r\n";
        EXPECT_TRUE(run.Wrote(route))
            << c.name;
        c.end(run);
        EXPECT_EQ(run.End(), 0) << c.name << ": " << run.program->Err();
        EXPECT_EQ(run.program->Out(), "") << c.name;
        EXPECT_EQ(run.program->Err(), "gridrace: window: the display went away\n") << c.name;
        EXPECT_EQ(test::ReadFile(run.Route()), route) << c.name;
    }
}

TEST(WindowRun, WithMessageBoxAStopShowsItsLinesUntilReturnIsPressed) {
    struct Case {
        const char* example;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {"alley", 3, "No route: the finish cannot be reached.\r\n"},
        {"edge", 201, test::RuntimeErrorLine(201, "HasOpenNeighbour (neighbour cell index)")},
    };
    for (const Case& c : cases) {
        test::XServer x(1280, 1024, 24);
        ASSERT_NE(x.Display(), "") << x.Error();
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt",
                        test::ReadFile(test::SourceDir() + "/examples/" + c.example + "/mapa11.txt"));
        test::Child program({test::GridraceBinary(), "--message-box"}, dir.Path());
        // The lines are written at once; the program waits until the box is dismissed.
        unsigned long box = test::FindWindow("gridrace", 10s);
        ASSERT_NE(box, 0u) << c.example << ": no message box; " << program.Err();
        EXPECT_EQ(program.Out(), c.out) << c.example;
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(program.Running()) << c.example;
        ASSERT_EQ(test::Run({"xdotool", "windowfocus", "--sync", std::to_string(box), "key",
                             "Return"}),
                  0);
        EXPECT_EQ(program.Wait(10s), c.exitCode) << c.example << ": " << program.Err();
        EXPECT_EQ(program.Out(), c.out) << c.example;
        // The line that explains the stop is on standard error as without the box.
        EXPECT_NE(program.Err().find("gridrace --check"), std::string::npos) << program.Err();
    }
}

TEST(WindowRun, StartedWithoutATrackOffersTheExamplesAndDrivesTheChoiceInTheDataFolder) {
    // As from the menu: no track named, none in the folder, no terminal. The box holds a button
    // for each of the five examples with a route, "Open a track file..." and Quit, in a row of
    // seven of the same width across the box; a stand-in for the desktop's file chooser answers
    // with a track of the test's.
    struct Case {
        const char* name;
        const char* key;   // pressed in the box; null: the sixth of its seven buttons is clicked
        const char* drive;  // the window's title once the choice is driven; null: none
        const char* driving;  // what standard error says is driven
    };
    const Case cases[] = {
        {"Return", "Return", "gridrace - twist - driving: 0 moves, 0 crashes", "twist"},
        {"Escape", "Escape", nullptr, nullptr},
        {"a file", nullptr, "gridrace - own.txt - driving: 0 moves, 0 crashes", "own.txt"},
    };
    for (const Case& c : cases) {
        test::XServer x(1280, 1024, 24);
        ASSERT_NE(x.Display(), "") << x.Error();
        test::TempDir dir;
        const std::string data = dir / "data";
        const std::string folder = dir / "folder";
        std::filesystem::create_directories(dir / "bin");
        std::filesystem::create_directory(folder);
        test::WriteFile(dir / "own.txt", kSmallTrack);
        test::WriteFile(dir / "bin/zenity", "#!/bin/sh\necho '" + (dir / "own.txt") + "'\n");
        std::filesystem::permissions(dir / "bin/zenity", std::filesystem::perms::owner_all);
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        auto set = [&](const char* name, const std::string& value) {
            const char* before = std::getenv(name);
            saved.emplace_back(name, before != nullptr ? std::optional<std::string>(before)
                                                       : std::nullopt);
            ::setenv(name, value.c_str(), 1);
        };
        const char* path = std::getenv("PATH");
        set("XDG_DATA_HOME", data);
        set("PATH", (dir / "bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        test::Child program({test::GridraceBinary(), "--message-box"}, folder);
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        unsigned long box = test::FindWindow("gridrace", 10s);
        ASSERT_NE(box, 0u) << c.name << ": no message box; " << program.Err();
        if (c.key != nullptr) {
            ASSERT_EQ(test::Run({"xdotool", "windowfocus", "--sync", std::to_string(box), "key",
                                 c.key}),
                      0);
        } else {
            int bx = 0, by = 0, width = 0, height = 0;
            ASSERT_TRUE(test::FrameGeometry(box, bx, by, width, height));
            ASSERT_EQ(test::Run({"xdotool", "mousemove", std::to_string(bx + width * 11 / 14),
                                 std::to_string(by + height - 30), "click", "1"}),
                      0);
        }
        if (c.drive != nullptr) {
            // The drive's route file is made in the data folder, which the program names.
            unsigned long window = test::FindWindow(c.drive, 10s);
            ASSERT_NE(window, 0u) << c.name << ": " << program.Err();
            EXPECT_TRUE(test::WaitFor(
                [&] { return test::FileExists(data + "/gridrace/vystup.out"); }, 10s));
            EXPECT_NE(program.Err().find(std::string("gridrace: driving ") + c.driving + " in " +
                                         data + "/gridrace;"),
                      std::string::npos)
                << program.Err();
            ASSERT_EQ(test::Run({"xdotool", "windowfocus", "--sync", std::to_string(window),
                                 "key", "Escape"}),
                      0);
        }
        EXPECT_EQ(program.Wait(10s), 0) << c.name << ": " << program.Err();
        EXPECT_EQ(program.Out(), "") << c.name;
        EXPECT_TRUE(test::DirectoryEntries(folder).empty()) << c.name;
        EXPECT_EQ(test::FileExists(data), c.drive != nullptr) << c.name;
    }
}

TEST(WindowRun, WaitingForAClickTakesAlmostNoProcessorTime) {
    WindowRun run;
    ASSERT_TRUE(run.Start(kSmallTrack));
    std::chrono::milliseconds before = run.program->CpuTime();
    std::this_thread::sleep_for(3s);
    std::chrono::milliseconds used = run.program->CpuTime() - before;
    // A regression guard with room to spare: the loop that polls without waiting takes all 3000.
    EXPECT_LT(used, 150ms) << "of 3 s waiting";
    run.Click(3);
    EXPECT_EQ(run.End(), 0) << run.program->Err();
}

// A Wayland desktop: weston shown in a window of an Xvfb server of its own (1200 x 900: the
// screen fits once), and a folder holding the small track.
struct WaylandDesktop {
    test::XServer x{1280, 1024, 24};
    test::Compositor wayland{1200, 900};
    test::TempDir dir;

    WaylandDesktop() { test::WriteFile(dir / "mapa11.txt", kSmallTrack); }
    // Empty when the desktop is up.
    std::string Problem() const {
        return x.Display() == "" ? "Xvfb: " + x.Error() : wayland.Error();
    }
};

TEST(WindowRun, OnWaylandShowsTheMapAndTracesTheRoute) {
    const Headless map = RunHeadless(kSmallTrack, "2\n");
    const Headless traced = RunHeadless(kSmallTrack);
    WaylandDesktop desktop;
    ASSERT_EQ(desktop.Problem(), "");
    test::Compositor& wayland = desktop.wayland;
    test::TempDir& dir = desktop.dir;
    test::Child program({test::GridraceBinary()}, dir.Path());

    // The map is shown, where the compositor placed the window. How soon is a window figure in
    // bench/README.md (about 70 ms); the limit here only tells a window that never shows from
    // one that shows late on a busy machine.
    int left = 0, top = 0;
    // The compositor follows the pointer only from where it enters the compositor's window:
    // each move comes in from outside.
    auto pointTo = [](int px, int py) {
        return test::Run({"xdotool", "mousemove", "1270", "1010", "mousemove", std::to_string(px),
                          std::to_string(py)}) == 0;
    };
    auto shows = [&](const test::Picture& screen) {
        // The pointer on the compositor's panel along the top, where no window goes, so that
        // its cursor covers nothing of the window. Moved each time: a compositor that does not
        // take the pointer yet draws its cursor in the middle.
        pointTo(600, 4);
        return test::FindPicture(test::CaptureWindow(wayland.Output()), screen, left, top);
    };
    ASSERT_TRUE(test::WaitFor([&] { return shows(map.screen); }, 20s)) << program.Err();

    // A click in the window traces the route, which is then shown.
    auto click = [&](int button) {
        std::string b = std::to_string(button);
        ASSERT_TRUE(pointTo(left + 100, top + 100));
        ASSERT_EQ(test::Run({"xdotool", "sleep", "0.1", "mousedown", b, "sleep", "0.05",
                             "mouseup", b}),
                  0);
    };
    click(1);
    EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(dir / "vystup.out") == traced.route; },
                              5s))
        << "route file: '" << test::ReadFile(dir / "vystup.out") << "'";
    EXPECT_TRUE(test::WaitFor([&] { return shows(traced.screen); }, 20s));
    click(3);
    EXPECT_EQ(program.Wait(10s), 0) << program.Err();
    EXPECT_EQ(program.Out(), "");
}

TEST(WindowRun, OnWaylandTheCompositorEndingEndsAsTheCloseButtonDoes) {
    WaylandDesktop desktop;
    ASSERT_EQ(desktop.Problem(), "");
    test::Compositor& wayland = desktop.wayland;
    test::TempDir& dir = desktop.dir;
    test::Child program({test::GridraceBinary()}, dir.Path());
    // Reading the buttons: the search is over.
    ASSERT_TRUE(test::WaitFor([&] { return test::FileExists(dir / "vystup.out"); }, 10s))
        << program.Err();
    wayland.Stop();
    EXPECT_EQ(program.Wait(10s), 0) << program.Err();
    EXPECT_EQ(program.Out(), "");
    EXPECT_NE(program.Err().find("gridrace: window: the display went away\n"), std::string::npos)
        << program.Err();
    EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "");
}

TEST(WindowRun, OnWaylandWithoutASurfaceGraphicsStartUpFails) {
    WaylandDesktop desktop;
    ASSERT_EQ(desktop.Problem(), "");
    test::TempDir& dir = desktop.dir;
    // Told to draw without a renderer, SDL has no surface to give on Wayland.
    test::ProcessResult r = test::RunCommand(
        {"env", "SDL_FRAMEBUFFER_ACCELERATION=0", test::GridraceBinary()}, dir.Path(),
        {.killAfterSeconds = 20});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "BGI Error: Graphics not initialized (use InitGraph)\r\n");
    EXPECT_NE(r.err.find("cannot reach the window surface"), std::string::npos) << r.err;
    EXPECT_FALSE(test::FileExists(dir / "vystup.out"));
}

// A drive in the window: clicks on cells the car can reach and on the car itself, and keys of
// the keypad, take the car to the finish; the title tells each step, and the route file and
// the window's picture are what a headless drive of the same steps leaves.
TEST(WindowRun, DrivesToTheFinishWithClicksAndKeys) {
    // Start (3, 2), finish cells in column 7, squares of 54 pixels (9 columns).
    const std::string track = DosLines(
        {"XXXXXXXXX", "X.....CXX", "XS....CXX", "X.....CXX", "X.....CXX", "XXXXXXXXX"});
    test::TempDir headless;
    test::WriteFile(headless / "mapa11.txt", track);
    test::WriteFile(headless / "steps", "-1,1\ncrash\n1,1\n0,1\n0,-1\n");
    test::ProcessResult h = test::RunGridrace(
        {"--drive", "--headless", "--moves", "steps", "--screenshot", "screen.png"},
        headless.Path());
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const std::string route = test::ReadFile(headless / "vystup.out");
    ASSERT_EQ(route, "-1,1\r\n1,1\r\n1,2\r\n1,1\r\n");
    const test::Picture expected = test::ReadPicture(headless / "screen.png");

    WindowRun run;
    ASSERT_TRUE(run.Start(track, {"--drive"}, kTitle + " - driving: 0 moves, 0 crashes"));
    auto clickCell = [&](int row, int col) { run.ClickCell(row, col, 54); };
    auto key = [&](const char* name) {
        ASSERT_EQ(test::Run({"xdotool", "key", name}), 0);
    };
    auto titled = [&](const std::string& status) { return run.Titled(status); };
    clickCell(5, 5);  // no candidate: nothing
    clickCell(2, 3);
    EXPECT_TRUE(titled("driving: 1 move, 0 crashes")) << test::WindowTitle(run.id);
    clickCell(2, 3);  // the car's own cell: the crash
    EXPECT_TRUE(titled("driving: 1 move, 1 crash")) << test::WindowTitle(run.id);
    key("KP_3");
    EXPECT_TRUE(titled("driving: 2 moves, 1 crash")) << test::WindowTitle(run.id);
    key("KP_6");
    EXPECT_TRUE(titled("driving: 3 moves, 1 crash")) << test::WindowTitle(run.id);
    key("BackSpace");
    EXPECT_TRUE(titled("driving: 2 moves, 1 crash")) << test::WindowTitle(run.id);
    key("u");
    EXPECT_TRUE(titled("driving: 1 move, 1 crash")) << test::WindowTitle(run.id);
    clickCell(3, 4);
    EXPECT_TRUE(titled("driving: 2 moves, 1 crash")) << test::WindowTitle(run.id);
    clickCell(4, 6);
    EXPECT_TRUE(titled("driving: 3 moves, 1 crash")) << test::WindowTitle(run.id);
    key("KP_4");
    const std::string finished = h.err.substr(h.err.rfind("gridrace: ") + 10);
    EXPECT_TRUE(titled(finished.substr(0, finished.size() - 1))) << test::WindowTitle(run.id);
    EXPECT_TRUE(run.Wrote(route))
        << "route file: '" << test::ReadFile(run.Route()) << "'";
    EXPECT_EQ(run.DifferencesFrom(expected), "");

    run.Click(3);
    EXPECT_EQ(run.End(), 0) << run.program->Err();
    EXPECT_EQ(run.program->Out(), "");
    EXPECT_EQ(test::ReadFile(run.Route()), route);
    EXPECT_NE(run.program->Err().find("gridrace: " + finished), std::string::npos)
        << run.program->Err();
}

// A race in the window, a person against the exact driver: clicks and a key take car 1 to the
// finish, each of the computer's steps shows under its own title before the person's turn comes
// back, and the route file, the standings and the picture are those of a headless race of the
// same steps.
TEST(WindowRun, RacesAPersonAgainstExactToTheFinish) {
    // Start (3, 2), finish cells in column 6, squares of 69 pixels (7 columns).
    const std::string track = DosLines({"XXXXXXX", "X....CX", "XS...CX", "X....CX", "XXXXXXX"});
    test::TempDir headless;
    test::WriteFile(headless / "mapa11.txt", track);
    test::WriteFile(headless / "steps", "-1,1\ncrash\n1,1\n0,1\n");
    test::ProcessResult h = test::RunGridrace(
        {"--race", "you,exact", "--headless", "--moves", "steps", "--screenshot", "screen.png"},
        headless.Path());
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const std::string route = test::ReadFile(headless / "vystup.out");
    ASSERT_EQ(route, "-1,1\r\n1,1\r\n1,2\r\n");
    const test::Picture expected = test::ReadPicture(headless / "screen.png");

    WindowRun run;
    ASSERT_TRUE(run.Start(track, {"--race", "you,exact"}, kTitle + " - car 1 (you) to move"));
    auto clickCell = [&](int row, int col) { run.ClickCell(row, col, 69); };
    auto titled = [&](const std::string& status) { return run.Titled(status); };
    // Each step of car 1 is followed by one of car 2, shown for its time.
    auto computerStep = [&] {
        EXPECT_TRUE(titled("car 2 (exact) to move")) << test::WindowTitle(run.id);
        EXPECT_TRUE(titled("car 1 (you) to move")) << test::WindowTitle(run.id);
    };
    clickCell(4, 5);  // no candidate: nothing
    clickCell(2, 3);
    computerStep();
    clickCell(2, 3);  // the car's own cell: the crash
    computerStep();
    ASSERT_EQ(test::Run({"xdotool", "key", "KP_3"}), 0);
    computerStep();
    clickCell(4, 6);
    EXPECT_TRUE(titled("race over: car 1 (you) won in 4 turns")) << test::WindowTitle(run.id);
    EXPECT_TRUE(run.Wrote(route))
        << "route file: '" << test::ReadFile(run.Route()) << "'";
    EXPECT_EQ(run.DifferencesFrom(expected), "");

    run.Click(3);
    EXPECT_EQ(run.End(), 0) << run.program->Err();
    EXPECT_EQ(run.program->Out(), "");
    EXPECT_EQ(test::ReadFile(run.Route()), route);
    EXPECT_EQ(run.program->Err(), h.err);
}

}  // namespace
}  // namespace gridrace
