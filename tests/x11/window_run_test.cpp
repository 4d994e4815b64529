// Whole runs of the program in its window on a real X server, driven with the mouse as a user
// drives it.
#include <gtest/gtest.h>
#include <signal.h>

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

// The program in a folder of its own, in a window on an X server of its own.
struct WindowRun {
    // Starts the program on `track` and waits until it reads the buttons: the window is there
    // and the route file has been created, which happens when the search is over.
    bool Start(const std::string& track) {
        EXPECT_NE(x.Display(), "") << x.Error();
        if (x.Display().empty()) {
            return false;
        }
        test::WriteFile(dir / "mapa11.txt", track);
        program.emplace(std::vector<std::string>{test::GridraceBinary()}, dir.Path());
        id = test::FindWindow(kTitle, 10s);
        EXPECT_NE(id, 0u) << "no window titled '" << kTitle << "'; " << program->Err();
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

    std::string Route() const { return dir / "vystup.out"; }

    std::optional<int> End() { return program->Wait(10s); }

    test::XServer x{1280, 1024, 24};
    test::TempDir dir;
    std::optional<test::Child> program;
    unsigned long id = 0;
};

TEST(WindowRun, TracesTheRouteWithTheMouseAndShowsWhatHeadlessShows) {
    // The same track headless, where the mouse holds the left button until the route is written.
    test::TempDir headless;
    test::WriteFile(headless / "mapa11.txt", kSmallTrack);
    test::ProcessResult h =
        test::RunGridrace({"--headless", "--screenshot", "screen.png"}, headless.Path());
    ASSERT_EQ(h.exitCode, 0) << h.out << h.err;
    const std::string route = test::ReadFile(headless / "vystup.out");
    ASSERT_EQ(route, "1,1\r\n1,2\r\n");
    const test::Picture expected = test::ReadPicture(headless / "screen.png");
    ASSERT_EQ(expected.width, 640) << "cannot read the headless screenshot";

    WindowRun run;
    ASSERT_TRUE(run.Start(kSmallTrack));
    EXPECT_EQ(test::ReadFile(run.Route()), "");
    run.Click(1);
    EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(run.Route()) == route; }, 5s))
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

TEST(WindowRun, EndsOnTheRightButtonAClosedWindowOrSigterm) {
    struct Case {
        const char* name;
        void (*end)(WindowRun& run);
    };
    const Case cases[] = {
        {"right button", [](WindowRun& run) { run.Click(3); }},
        {"close request", [](WindowRun& run) { ASSERT_TRUE(test::SendCloseRequest(run.id)); }},
        {"SIGTERM", [](WindowRun& run) { ::kill(run.program->Pid(), SIGTERM); }},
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

}  // namespace
}  // namespace gridrace
