// Watched runs in the window on a real X server: the frames shown as they come, the keys that
// change the pace, the right button during the search, and the same end as an unwatched run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "x11/x11_support.hpp"

namespace gridrace {
namespace {

using namespace std::chrono_literals;

const std::string kTitle = "gridrace - mapa11.txt";

std::string Twist() {
    return test::ReadFile(test::SourceDir() + "/examples/twist/mapa11.txt");
}

// The window of the program in `dir`, whatever its title says after the name: found by the
// start of the title, through xdotool; 0 when none shows within `timeout`.
unsigned long FindWatchWindow(std::chrono::milliseconds timeout) {
    unsigned long id = 0;
    test::WaitFor(
        [&] {
            std::string out;
            if (test::Run({"xdotool", "search", "--onlyvisible", "--name", "^" + kTitle}, &out) ==
                    0 &&
                !out.empty()) {
                id = std::stoul(out);
            }
            return id != 0;
        },
        timeout);
    return id;
}

struct WatchRun {
    bool Start(const std::vector<std::string>& options) {
        EXPECT_NE(x.Display(), "") << x.Error();
        if (x.Display().empty()) {
            return false;
        }
        test::WriteFile(dir / "mapa11.txt", Twist());
        std::vector<std::string> argv{test::GridraceBinary()};
        argv.insert(argv.end(), options.begin(), options.end());
        program.emplace(argv, dir.Path());
        id = FindWatchWindow(10s);
        EXPECT_NE(id, 0u) << program->Err();
        return id != 0 && test::Run({"xdotool", "mousemove", "--window", std::to_string(id), "100",
                                     "100"}) == 0;
    }
    std::string Route() const { return dir / "vystup.out"; }
    void Key(const char* key) { EXPECT_EQ(test::Run({"xdotool", "key", key}), 0) << key; }

    test::XServer x{1280, 1024, 24};
    test::TempDir dir;
    std::optional<test::Child> program;
    unsigned long id = 0;
};

TEST(WatchWindow, ShowsTheRoundsAsTheyComeAndEndsWithTheSameRouteAndScreen) {
    test::TempDir headless;
    test::WriteFile(headless / "mapa11.txt", Twist());
    const test::ProcessResult h =
        test::RunGridrace({"--headless", "--screenshot", "screen.png"}, headless.Path());
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const std::string route = test::ReadFile(headless / "vystup.out");
    const test::Picture screen = test::ReadPicture(headless / "screen.png");

    WatchRun run;
    ASSERT_TRUE(run.Start({"--watch=60"}));
    // Until the search is over (the route file is created), the pictures and titles it shows.
    std::set<std::size_t> pictures;  // hashes of them
    std::set<std::string> titles;
    while (!test::FileExists(run.Route()) && run.program->Running()) {
        const std::vector<std::uint8_t> rgb = test::CaptureWindow(run.id).rgb;
        pictures.insert(std::hash<std::string>()(std::string(rgb.begin(), rgb.end())));
        titles.insert(test::WindowTitle(run.id));
    }
    EXPECT_GT(pictures.size(), 1u);
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const std::string& title) {
        return title.starts_with(kTitle + " - round ");
    })) << *titles.begin();

    // The left button held traces the route, one step a frame.
    ASSERT_EQ(test::Run({"xdotool", "mousedown", "1"}), 0);
    EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(run.Route()) == route; }, 10s))
        << "route file: '" << test::ReadFile(run.Route()) << "'";
    ASSERT_EQ(test::Run({"xdotool", "mouseup", "1"}), 0);
    // Let go, the trace's marker goes: the window shows what the headless run leaves.
    std::string differences;
    test::WaitFor(
        [&] {
            differences = test::ScreenDifferences(test::CaptureWindow(run.id), 2, screen, 24);
            return differences.empty();
        },
        3s);
    EXPECT_EQ(differences, "");
    ASSERT_EQ(test::Run({"xdotool", "click", "3"}), 0);
    EXPECT_EQ(run.program->Wait(10s), 0) << run.program->Err();
    EXPECT_EQ(run.program->Out(), "");
}

TEST(WatchWindow, TheRightButtonDuringTheRoundsEndsAtOnceWithoutARouteFile) {
    WatchRun run;
    ASSERT_TRUE(run.Start({"--watch=1"}));  // a minute of rounds
    ASSERT_EQ(test::Run({"xdotool", "click", "3"}), 0);
    EXPECT_EQ(run.program->Wait(3s), 0) << run.program->Err();
    EXPECT_EQ(run.program->Out(), "");
    EXPECT_FALSE(test::FileExists(run.Route()));
}

TEST(WatchWindow, SpaceHoldsTheFrameAndPlusSpeedsUp) {
    WatchRun run;
    ASSERT_TRUE(run.Start({"--watch=2"}));
    ASSERT_TRUE(test::WaitFor(
        [&] { return test::WindowTitle(run.id).starts_with(kTitle + " - round 1:"); }, 5s));
    run.Key("space");
    test::Run({"sleep", "0.6"});  // a frame that was about to come has come
    const std::string held = test::WindowTitle(run.id);
    test::Run({"sleep", "1.5"});
    EXPECT_EQ(test::WindowTitle(run.id), held);
    run.Key("space");
    EXPECT_TRUE(test::WaitFor([&] { return test::WindowTitle(run.id) != held; }, 2s));
    // At 2 frames a second the rounds would take half a minute; doubled seven times, 240.
    for (int i = 0; i < 7; ++i) {
        run.Key("plus");
    }
    EXPECT_TRUE(test::WaitFor([&] { return test::FileExists(run.Route()); }, 5s))
        << test::WindowTitle(run.id);
    ASSERT_EQ(test::Run({"xdotool", "click", "3"}), 0);
    EXPECT_EQ(run.program->Wait(10s), 0) << run.program->Err();
}

}  // namespace
}  // namespace gridrace
