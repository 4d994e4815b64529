// The race: the computers' numbers, small races whose standings are worked out by hand, the
// exact driver alone on every example, the refused script lines, and the screen's marks.
#include "race/race.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/display.hpp"
#include "driver/program.hpp"
#include "platform/headless_mouse.hpp"
#include "search_support.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using Grid = std::vector<std::string>;

TEST(Race, TheGeneratorsFirstNumbers) {
    struct Case {
        std::uint64_t seed;
        std::uint64_t first[3];
    };
    const Case cases[] = {
        {0, {0xE220A8397B1DCDAFu, 0x6E789E6AA1B965F4u, 0x06C45D188009454Fu}},
        {1, {0x910A2DEC89025CC1u, 0xBEEB8DA1658EEC67u, 0xF893A2EEFB32555Eu}},
        {~std::uint64_t{0}, {0xE4D971771B652C20u, 0xE99FF867DBF682C9u, 0x382FF84CB27281E9u}},
    };
    for (const Case& c : cases) {
        SplitMix64 numbers(c.seed);
        for (const std::uint64_t want : c.first) {
            EXPECT_EQ(numbers.Next(), want) << c.seed;
        }
    }
}

// Start (3, 2), finish cells in column 6; moves land on rows 1..4 and columns 1..6. From the
// start only (2, 3) (moving -1,1) and (4, 3) (moving 1,1) can be reached, and the exact route
// takes the first: -1,1, a crash into the top wall, 1,1, 1,2. On row 4 moving 1,1 every move
// leaves rows 1..4: a car there passes for ever.
const Grid kWorked = {"XXXXXXX", "X....CX", "XS...CX", "X....CX", "XXXXXXX"};
// Start (2, 2) in a room without a finish; moves land on rows 1..5 and columns 1..7.
const Grid kRoom = {"XXXXXXXX", "XS.....X", "X......X", "X......X", "X......X", "XXXXXXXX"};
// Start (4, 5) over a finish line on row 7: the exact route is 1,-1 2,-2.
const Grid kField = {"XXXXXXXXX", "X.......X", "X.......X", "X...S...X",
                     "X.......X", "X.......X", "XCCCCCCCX", "XXXXXXXXX"};
// No finish: from the start the first move goes to (4, 4) moving 1,1, where every move crashes;
// standing there the first move goes back to the start moving -1,-1, where again every move
// crashes: move, crash, move, crash, for ever.
const Grid kBounce = {"XXXXXXX", "XX.X..X", "X.S...X", "XX....X", "X....XX", "X...XXX", "XXXXXXX"};

struct RaceRun {
    test::TempDir dir;
    test::ProcessResult result;

    RaceRun(const Grid& track, const std::vector<std::string>& args,
            const std::optional<std::string>& script) {
        test::WriteFile(dir / "mapa11.txt", test::DosLines(track));
        std::vector<std::string> argv = args;
        argv.push_back("--headless");
        if (script) {
            test::WriteFile(dir / "steps", *script);
            argv.insert(argv.end(), {"--moves", "steps"});
        }
        result = test::RunGridrace(argv, dir.Path());
    }
    std::string Route() const { return test::ReadFile(dir / "vystup.out"); }
};

// Each case's standings worked out by hand (the numbers drawn: seed 1 gives r mod 2 = 1, 1;
// seed 6 gives r mod 4 = 0 first, and r mod 2 = 0 third).
TEST(Race, SmallRacesEndAsWorkedOutByHand) {
    struct Case {
        const char* name;
        const Grid& track;
        std::vector<std::string> args;
        std::optional<std::string> script;
        std::string err;
        std::string route;
    };
    const Case cases[] = {
        // Car 2 cannot leave the start while car 1 stands on (3, 3): it passes, with no line.
        // Later car 1, moving 2,2 on (5, 5), can only pass, and car 2's 1,1 onto it crashes.
        // The lines run out at car 2's fifth turn.
        {"blocking and passing",
         kRoom,
         {"--race", "you,you"},
         "1,1\n1,1\n1,1\n1,1\n\n1,1\n",
         "gridrace: did not finish: car 1 (you): 5 turns, 0 crashes\n"
         "gridrace: did not finish: car 2 (you): 4 turns, 1 crash\n",
         ""},
        // The person drives the exact route, which car 2 cannot follow: (2, 3) is taken, and on
        // (4, 3) it passes until a round of passes ends the race. Lines after the person's
        // finish are not even read.
        {"a person against exact",
         kWorked,
         {"--race", "you,exact"},
         "-1,1\ncrash\n1,1\n0,1\nundo\n1,1\n",
         "gridrace: place 1: car 1 (you): 4 turns, 1 crash\n"
         "gridrace: did not finish: car 2 (exact): 5 turns, 0 crashes\n",
         "-1,1\r\n1,1\r\n1,2\r\n"},
        // Without lines the race ends at the person's first turn.
        {"no lines",
         kWorked,
         {"--race", "exact,you"},
         std::nullopt,
         "gridrace: did not finish: car 1 (exact): 1 turn, 0 crashes\n"
         "gridrace: did not finish: car 2 (you): 0 turns, 0 crashes\n",
         ""},
        // Car 1 takes 1,-1 2,-2; car 2, with (5, 4) taken, 1,1 2,1; both land in round 2.
        // Car 3 finds both moves down taken and goes up first: 4 moves and 2 crashes.
        {"shared places",
         kField,
         {"--race", "exact,exact,exact"},
         std::nullopt,
         "gridrace: place 1: car 1 (exact): 2 turns, 0 crashes\n"
         "gridrace: place 1: car 2 (exact): 2 turns, 0 crashes\n"
         "gridrace: place 3: car 3 (exact): 6 turns, 2 crashes\n",
         ""},
        // 10,000 turns, every other one a crash, and it leaves the track without a place.
        {"a computer that cannot finish",
         kBounce,
         {"--race", "novice"},
         std::nullopt,
         "gridrace: did not finish: car 1 (novice): 10000 turns, 5000 crashes\n",
         ""},
        // Novice: -1,1 (r1 odd), the crash, 1,1 (r1 odd), the finish. Good has one option each
        // turn, draws nothing, and passes on (4, 3) from round 2.
        {"novice and good, seed 1",
         kWorked,
         {"--race", "novice,good", "--seed", "1"},
         std::nullopt,
         "gridrace: place 1: car 1 (novice): 4 turns, 1 crash\n"
         "gridrace: did not finish: car 2 (good): 5 turns, 0 crashes\n",
         ""},
        // Good deviates at once (r1 mod 4 = 0, r2 picks the other option) onto (4, 3); novice
        // takes (2, 3), crashes, and deviates (r3 mod 2 = 0) back to (3, 2), moving 1,-1,
        // where it can only pass: a round of passes.
        {"good and novice, seed 6",
         kWorked,
         {"--race", "good,novice", "--seed", "6"},
         std::nullopt,
         "gridrace: did not finish: car 1 (good): 4 turns, 0 crashes\n"
         "gridrace: did not finish: car 2 (novice): 4 turns, 1 crash\n",
         ""},
    };
    for (const Case& c : cases) {
        RaceRun run(c.track, c.args, c.script);
        EXPECT_EQ(run.result.exitCode, 0) << c.name << ": " << run.result.err;
        EXPECT_EQ(run.result.out, "") << c.name;
        EXPECT_EQ(run.result.err, c.err) << c.name;
        EXPECT_EQ(run.Route(), c.route) << c.name;
    }
}

// Alone, the exact driver takes the exact route, a turn for each move and each crash; where
// there is none it does not finish.
TEST(Race, ExactAloneTakesTheExactRoutesMovesAndCrashes) {
    int finished = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::SourceDir() + "/examples")) {
        if (!entry.is_directory()) {
            continue;
        }
        Grid track;
        std::ifstream in(entry.path() / "mapa11.txt", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            track.push_back(line);
        }
        auto s = test::TrackState(track);
        const std::optional<ExactRoute> exact = FindExactRoute(*s);
        RaceRun run(track, {"--race", "exact"}, std::nullopt);
        EXPECT_EQ(run.result.exitCode, 0) << entry.path();
        if (exact) {
            EXPECT_EQ(run.result.err, "gridrace: place 1: car 1 (exact): " +
                                          std::to_string(exact->moves.size() + exact->crashes) +
                                          " turns, " + std::to_string(exact->crashes) +
                                          (exact->crashes == 1 ? " crash\n" : " crashes\n"))
                << entry.path();
            ++finished;
        } else {
            EXPECT_TRUE(run.result.err.starts_with("gridrace: did not finish: car 1 (exact): "))
                << entry.path() << run.result.err;
        }
        EXPECT_EQ(run.Route(), "") << "no person's route";
    }
    EXPECT_GE(finished, 5);
}

// A line that is no step, an undo, or a step with no outcome at that person's turn ends the
// program with 64 and the line's number before anything is written.
TEST(Race, RefusedScriptLines) {
    struct Case {
        std::string drivers;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"you", "undo\n", "line 1: a race has no undo"},
        {"you", "1,0\n", "line 1: that acceleration has no outcome there"},
        {"you", "crash\n", "line 1: no crash can happen there"},
        {"you", "-1,1\ncrash\n\n-1,1\n", "line 4: that acceleration has no outcome there"},
        {"you,you", "-1,1\n-1,-1\n", "line 2: that acceleration has no outcome there"},
        {"exact,you", "-1,1\n", "line 1: that acceleration has no outcome there"},
        {"you,exact", "-1,1\ncrash\ncrash\n", "line 3: no crash can happen there"},
        {"you", "1,1\n2,1\n", "line 2: expected dvx,dvy"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", test::DosLines(kWorked));
        test::WriteFile(dir / "vystup.out", "1,1\r\n");
        test::WriteFile(dir / "steps", c.script);
        test::ProcessResult r = test::RunGridrace(
            {"--race", c.drivers, "--headless", "--moves", "steps", "--screenshot", "out.png"},
            dir.Path());
        EXPECT_EQ(r.exitCode, 64) << c.script;
        EXPECT_EQ(r.out, "") << c.script;
        EXPECT_TRUE(r.err.starts_with("gridrace: moves file 'steps' " + c.message)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "1,1\r\n") << c.script;
        EXPECT_FALSE(test::FileExists(dir / "out.png")) << c.script;
    }
}

#ifndef _WIN32
// SIGTERM while four computers race headless (40,000 turns without a finish) ends the race
// between two steps, as the right button does: the standings as they stand, exit code 0.
TEST(Race, ASignalEndsAHeadlessRaceBetweenTwoSteps) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt",
                    test::ReadFile(test::SourceDir() + "/examples/alley/mapa11.txt"));
    test::RunOptions options;
    options.killAfterSeconds = 120;
    // The route file is created just before the race begins.
    options.whileRunning = [&](int pid) {
        while (!test::FileExists(dir / "vystup.out")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(pid, SIGTERM);
    };
    test::ProcessResult r =
        test::RunGridrace({"--race", "novice,good,novice,good", "--headless"}, dir.Path(), options);
    ASSERT_FALSE(r.killed);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
    EXPECT_TRUE(r.err.starts_with("gridrace: did not finish: car 1 (novice): ")) << r.err;
    EXPECT_EQ(r.err.find("10000 turns"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "");
}
#endif

// Keeps the screen and the caption of every computer's step.
class StepCapture final : public StepView {
public:
    explicit StepCapture(const GraphicsKernel& kernel) : kernel_(kernel) {}
    bool ShowStep(std::string_view caption) override {
        screens.push_back(std::make_unique<Screen>(kernel_.GetScreen()));
        captions.emplace_back(caption);
        return true;
    }
    std::vector<std::unique_ptr<Screen>> screens;
    std::vector<std::string> captions;

private:
    const GraphicsKernel& kernel_;
};

// The screen in process: each car's cell in its colour with a black dot in the middle, its trail
// in its colour, the current car's candidates as in the drive; whose turn the status says, and
// each computer's step is shown.
TEST(Race, TheScreenMarksTheCarsTheirTrailsAndTheCandidates) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", test::DosLines(kWorked));
    auto state = test::NewState();
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    // Car 1 -1,1 onto (2, 3); car 2 (exact) to (4, 3); car 1 crashes; car 2 passes; the keys
    // end at car 1's turn.
    ScriptedKeyboard keys({'9', '5'});
    UntilKeysReadMouse mouse(keys);
    StepCapture steps(kernel);
    Platform platform{kernel, mouse, keys, nullptr, nullptr, &steps};
    ProgramOptions options;
    options.race = {RaceDriver::You, RaceDriver::Exact};
    std::vector<std::string> statuses, standings;
    options.raceStatus = [&](const std::string& line) { statuses.push_back(line); };
    options.standing = [&](const std::string& line) { standings.push_back(line); };
    test::ChangeDir cd(dir.Path());
    const test::Outcome outcome = test::Capture([&] { RunProgram(*state, platform, options); });
    ASSERT_FALSE(outcome.halted) << outcome.output;
    const int pitch = state->cellSize + 1;
    auto at = [&](const Screen& screen, int row, int col, int inset) {
        return screen.pixels[(row - 1) * pitch + 1 + inset][(col - 1) * pitch + 1 + inset];
    };
    const int middle = pitch / 2, box = pitch / 4 + 1;  // inside the box, outside the dot
    ASSERT_EQ(steps.captions,
              (std::vector<std::string>{"car 2 (exact) to move", "car 2 (exact) to move"}));
    // Car 2's pass: car 1 (light magenta) stands on (2, 3), car 2 (light green) on (4, 3), each
    // mark with a white dot, each car's move a line from the start's centre in its colour; car
    // 1, standing, can go back to the start or on to (3, 4).
    const Screen& passed = *steps.screens[1];
    EXPECT_EQ(at(passed, 2, 3, box), 13);
    EXPECT_EQ(at(passed, 2, 3, middle), White);
    EXPECT_EQ(at(passed, 4, 3, box), 10);
    EXPECT_EQ(at(passed, 4, 3, middle), White);
    // Half way along a diagonal line from centre to centre.
    auto between = [&](const Screen& screen, GridPos a, GridPos b) {
        const PixelPoint p = CentreOf(*state, a), q = CentreOf(*state, b);
        const int d = std::abs(q.x - p.x) / 2;
        return screen.pixels[p.y + (q.y > p.y ? d : -d)][p.x + (q.x > p.x ? d : -d)];
    };
    EXPECT_EQ(between(passed, {3, 2}, {2, 3}), 13);
    EXPECT_EQ(between(passed, {3, 2}, {4, 3}), 10);
    EXPECT_EQ(at(passed, 3, 2, middle), 11);
    EXPECT_EQ(at(passed, 3, 4, middle), 11);
    EXPECT_EQ(at(passed, 3, 4, 0), Blue) << "the ring of the square keeps the cell's colour";
    // Car 2's move, before car 1's crash: car 1 moving -1,1 can only crash into (1, 5).
    EXPECT_EQ(at(*steps.screens[0], 1, 5, middle), DriveCrashColour);
    EXPECT_EQ(at(*steps.screens[0], 1, 5, 0), Green);
    // At the end no car is to move: no candidates; the cars stay, and on the start car 2's line
    // lies over car 1's.
    const Screen& end = kernel.GetScreen();
    EXPECT_EQ(at(end, 3, 4, middle), Blue);
    EXPECT_EQ(at(end, 3, 2, middle), 10);
    EXPECT_EQ(at(end, 2, 3, box), 13);
    // The panel's legend shows each car's colour.
    const PixelRect panel = PanelArea(*state);
    for (const Word colour : {RaceCarColour(0), RaceCarColour(1)}) {
        bool shown = false;
        for (int y = panel.y0; y <= panel.y1 && !shown; ++y) {
            for (int x = panel.x0; x <= panel.x1 && !shown; ++x) {
                shown = end.pixels[y][x] == colour;
            }
        }
        EXPECT_TRUE(shown) << colour;
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"car 1 (you) to move", "car 2 (exact) to move",
                                        "car 1 (you) to move", "car 2 (exact) to move",
                                        "car 1 (you) to move", "race over: no car finished"}));
    EXPECT_EQ(standings,
              (std::vector<std::string>{"did not finish: car 1 (you): 2 turns, 1 crash",
                                        "did not finish: car 2 (exact): 2 turns, 0 crashes"}));
}

// The panel: each car in its colour with its figures, whose turn it is, the keys while a person
// races; at the end the standings in place order.
TEST(Race, ThePanelTellsTheCarsAndAtTheEndTheStandings) {
    auto s = test::TrackState(kField);
    RaceModel race(*s, {RaceDriver::You, RaceDriver::Exact, RaceDriver::Exact}, 1);
    auto texts = [&] {
        std::vector<std::string> lines;
        for (const PanelLine& line : RacePanel(race)) {
            lines.push_back(line.text);
        }
        return lines;
    };
    race.Take(race.OptionOf(DriveCommand{DriveAction::Accelerate, 0}));  // -1,-1
    EXPECT_EQ(texts(), (std::vector<std::string>{"Race", "car 1 you", "1 turn, 0 crashes",
                                                 "car 2 exact", "0 turns, 0 crashes", "car 3 exact",
                                                 "0 turns, 0 crashes", "", "to move: car 2", "",
                                                 "keys", "1-9 accelerate", "5 or car: crash",
                                                 "right button ends", "", "next move", "crash"}));
    EXPECT_EQ(RacePanel(race)[3].swatch, RaceCarColour(1));
    // Cars 2 and 3 take 1,-1 and 1,1 (the first taken), car 1 crashes, cars 2 and 3 finish.
    race.Take(race.ComputerChoice());
    race.Take(race.ComputerChoice());
    race.Take(race.CrashOption());
    race.Take(race.ComputerChoice());
    race.Take(race.ComputerChoice());
    ASSERT_FALSE(race.Over());
    EXPECT_EQ(texts()[3], "car 2 exact: place 1");
    EXPECT_EQ(texts()[5], "car 3 exact: place 1");
    race.Stop();
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Race over", "1. car 2 exact", "2 turns, 0 crashes",
                                        "1. car 3 exact", "2 turns, 0 crashes", "- car 1 you",
                                        "2 turns, 1 crash", "", "right button ends"}));
    EXPECT_EQ(RacePanel(race)[5].swatch, RaceCarColour(0));
}

}  // namespace
}  // namespace gridrace
