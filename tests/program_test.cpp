// The main sequence in process, on the in-memory screen with a scripted mouse.
#include "driver/program.hpp"

#include <gtest/gtest.h>

#include "platform/headless_mouse.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;

// The five-line example track: start (2, 2), finish (4, 5).
const std::string kSmallTrack = DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

// The adapter is declared before the kernel because members are built in that order and the kernel
// is given its address. For the same reason a run is passed by reference and not copied.
struct ProgramRun {
    test::Outcome outcome;
    std::unique_ptr<RaceState> state = test::NewState();
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
};

// The program gets no path, so the working directory decides which map it reads and where the
// route file goes.
void RunIn(const test::TempDir& dir, ProgramRun& run, MouseDevice& mouse) {
    test::ChangeDir cd(dir.Path());
    Platform platform{run.kernel, mouse};
    run.outcome = test::Capture([&] { RunProgram(*run.state, platform); });
}

TEST(Program, RightButtonAtOnceLeavesAnEmptyRouteFile) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", kSmallTrack);
    // Old content makes the final check meaningful: an empty file then proves that it was
    // overwritten.
    test::WriteFile(dir / "vystup.out", "an earlier route\r\n");
    ProgramRun run;
    ScriptedMouse mouse({RightButton});
    RunIn(dir, run, mouse);

    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    const RaceState& s = *run.state;
    EXPECT_EQ(s.rows, 5);
    EXPECT_EQ(s.cols, 6);
    // 480 div 6 columns.
    EXPECT_EQ(s.cellSize, 80);
    EXPECT_EQ(s.start.row, 2);
    EXPECT_EQ(s.start.col, 2);
    EXPECT_EQ(s.graphDriver, VgaDriver);
    EXPECT_EQ(s.graphMode, VgaHiMode);
    EXPECT_TRUE(mouse.CursorShown());
    // Inactive but once started: graphics were opened and closed again.
    EXPECT_FALSE(run.kernel.Active());
    EXPECT_TRUE(run.kernel.EverStarted());
    EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "");
    EXPECT_EQ(s.textFile.mode, FileMode::Output);  // nothing closed it: no pass completed
}

TEST(Program, MissingMapStopsAfterGraphicsStarted) {
    test::TempDir dir;
    ProgramRun run;
    ScriptedMouse mouse({});
    RunIn(dir, run, mouse);
    // 2 is Pascal's run-time error for a file that is not found.
    EXPECT_EQ(run.outcome.exitCode, 2);
    EXPECT_EQ(run.state->crashNext, 1);
    EXPECT_TRUE(run.kernel.Active());  // a stop leaves graphics on
    EXPECT_FALSE(mouse.CursorShown());
    // The stop comes before the route file is created.
    EXPECT_FALSE(test::FileExists(dir / "vystup.out"));
}

}  // namespace
}  // namespace gridrace
