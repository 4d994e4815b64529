// The search inside the whole program: the seeded start and the no-route end, through the binary.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;

test::ProcessResult RunOnTrack(const test::TempDir& dir, const std::string& track) {
    test::WriteFile(dir / "mapa11.txt", track);
    return test::RunGridrace({"--headless"}, dir.Path());
}

TEST(SearchProgram, AFinishThatCannotBeReachedEndsWithExitCode3AndNoRouteFile) {
    test::TempDir dir;
    test::ProcessResult r = RunOnTrack(dir, DosLines({"XXXXXXX", "XS....X", "X.....X", "X.....X",
                                                      "X.....X", "X....CX", "XXXXXXX"}));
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
