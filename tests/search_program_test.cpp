// The search inside the whole program: the seeded start, the exact route after the search gives
// up and the no-route end, through the binary.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;

test::ProcessResult RunOnTrack(const test::TempDir& dir, const std::string& track) {
    test::WriteFile(dir / "mapa11.txt", track);
    return test::RunGridrace({"--headless"}, dir.Path());
}

// The search reaches the finish in its first round but never expands it, and gives up: the
// exact route is traced and written, with one line on standard error.
TEST(SearchProgram, ASearchThatGivesUpTracesTheExactRoute) {
    test::TempDir dir;
    test::ProcessResult r = RunOnTrack(dir, DosLines({"XXXXXXX", "XS....X", "X.....X", "X.....X",
                                                      "X.....X", "X....CX", "XXXXXXX"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "gridrace: the search gives up (a whole round changes nothing); the exact route is "
              "traced instead\n");
    EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "1,1\r\n1,2\r\n2,1\r\n");
}

// Row 3 is the last row, so moves land on rows 1 and 2 only, and every move from the start
// points at a wall of row 1: no route exists.
TEST(SearchProgram, NoRouteAtAllEndsWithExitCode3AndNoRouteFile) {
    test::TempDir dir;
    test::ProcessResult r = RunOnTrack(dir, DosLines({"XXXXX", "XS.CX", "XXXXX"}));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "No route: the finish cannot be reached.\r\n");
    EXPECT_FALSE(test::FileExists(dir / "vystup.out"));
}

TEST(SearchProgram, ATrackWithoutStartStopsAtTheSeeding) {
    test::TempDir dir;
    test::ProcessResult r = RunOnTrack(dir, DosLines({"XXXXXX", "X....X", "X...CX", "XXXXXX"}));
    EXPECT_EQ(r.exitCode, 201);
    EXPECT_EQ(r.out, "Runtime error 201 at main program (start cell index).\r\n");
    EXPECT_FALSE(test::FileExists(dir / "vystup.out"));
}

}  // namespace
}  // namespace gridrace
