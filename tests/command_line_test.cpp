// The binary end to end: command line, exit codes and what the program leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;
using test::RunGridrace;

TEST(CommandLine, UsageErrorsExit64BeforeAnythingIsOpened) {
    test::TempDir dir;
    test::WriteFile(dir / "good.mouse", "1\n\n2\r\n");
    test::WriteFile(dir / "bad.mouse", "1\nleft\n");
    test::WriteFile(dir / "big.mouse", "65536\n");
    test::WriteFile(dir / "negative.mouse", "-1\n");
    std::filesystem::create_directory(dir / "folder.mouse");
    test::WriteFile(dir / "bad.moves", "1,1\r\n\r\n1,2\r\n");
    std::filesystem::create_directory(dir / "old-frames");
    test::WriteFile(dir / "old-frames/.frame-0001.png.part", "");
    test::WriteFile(dir / "old-frames/Frame-0007.PNG", "");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"mapa11.txt"}, "unknown argument 'mapa11.txt'"},
        {{"--headless", "--mouse"}, "option --mouse needs a file name"},
        {{"--headless", "--screenshot"}, "option --screenshot needs a file name"},
        {{"--mouse", "good.mouse"}, "--mouse needs --headless"},
        {{"--headless", "--message-box"}, "--message-box needs the window, not --headless"},
        {{"--check", "--message-box"}, "--check takes no other option"},
        {{"--check", "--shortest"}, "--check takes no other option"},
        {{"--headless", "--mouse", "missing.mouse"}, "cannot read mouse file 'missing.mouse'"},
        {{"--headless", "--mouse", "folder.mouse"}, "cannot read mouse file 'folder.mouse'"},
        {{"--headless", "--mouse", "bad.mouse"}, "mouse file 'bad.mouse' line 2"},
        {{"--headless", "--mouse", "big.mouse"}, "mouse file 'big.mouse' line 1"},
        {{"--headless", "--mouse", "negative.mouse"}, "mouse file 'negative.mouse' line 1"},
        {{"--drive", "--shortest"}, "--drive and --shortest cannot be used together"},
        {{"--check", "--drive"}, "--check takes no other option"},
        {{"--headless", "--moves", "bad.moves"}, "--moves needs --drive"},
        {{"--drive", "--moves", "bad.moves"}, "--moves needs --headless"},
        {{"--drive", "--headless", "--moves"}, "option --moves needs a file name"},
        {{"--drive", "--headless", "--mouse", "good.mouse"}, "--mouse cannot be used with --drive"},
        {{"--drive", "--headless", "--moves", "missing.moves"},
         "cannot read moves file 'missing.moves'"},
        {{"--drive", "--headless", "--moves", "bad.moves"}, "moves file 'bad.moves' line 3"},
        {{"--watch=0"}, "--watch takes a rate of 1 to 240 frames a second, not '0'"},
        {{"--watch=241"}, "not '241'"},
        {{"--watch=12fps"}, "not '12fps'"},
        {{"--watch="}, "not ''"},
        {{"--watch", "12"}, "unknown argument '12'"},
        {{"--check", "--watch"}, "--check takes no other option"},
        {{"--drive", "--watch"}, "--watch cannot be used with --drive"},
        {{"--headless", "--watch", "--frames"}, "option --frames needs a folder name"},
        {{"--headless", "--frames", "."}, "--frames needs --headless and --watch"},
        {{"--watch", "--frames", "."}, "--frames needs --headless and --watch"},
        {{"--headless", "--watch", "--frames", "missing"}, "--frames: 'missing' is no folder"},
        {{"--headless", "--watch", "--frames", "good.mouse"}, "'good.mouse' is no folder"},
        {{"--headless", "--watch", "--frames", "old-frames"},
         "--frames: 'old-frames' holds frames already ('Frame-0007.PNG')"},
    };
    // No map file in the folder: a run that got as far as the program would stop with 2.
    const auto before = test::DirectoryEntries(dir.Path());
    for (const Case& c : cases) {
        test::ProcessResult r = RunGridrace(c.args, dir.Path());
        EXPECT_EQ(r.exitCode, 64) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(test::DirectoryEntries(dir.Path()), before) << c.args[0];
    }
}

TEST(CommandLine, HelpAndVersion) {
    test::TempDir dir;
    test::ProcessResult version = RunGridrace({"--version"}, dir.Path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("gridrace ", 0), 0u) << version.out;
    test::ProcessResult help = RunGridrace({"--help"}, dir.Path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("--shortest"), std::string::npos);
    EXPECT_NE(help.out.find("--drive"), std::string::npos);
    EXPECT_NE(help.out.find("--moves"), std::string::npos);
    EXPECT_TRUE(test::DirectoryEntries(dir.Path()).empty());
}

TEST(CommandLine, MapFileFailures) {
    struct Case {
        const char* name;
        std::function<void(const test::TempDir&)> prepare;
        std::string out;
        int exitCode;
    };
    const Case cases[] = {
        {"no map file", [](const test::TempDir&) {},
         "Runtime error 002 at main program (open map file).\r\n", 2},
        {"the map file is a directory",
         [](const test::TempDir& d) { std::filesystem::create_directory(d / "mapa11.txt"); },
         "Runtime error 005 at main program (open map file).\r\n", 5},
        {"102 lines",
         [](const test::TempDir& d) {
             test::WriteFile(d / "mapa11.txt", DosLines(std::vector<std::string>(102, "XS")));
         },
         "Runtime error 201 at LoadMap (map index).\r\n", 201},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        c.prepare(dir);
        test::ProcessResult r = RunGridrace({"--headless"}, dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // A track too big for the grid gets a hint on standard error; the others get nothing.
        EXPECT_EQ(r.err.empty(), c.exitCode != 201) << c.name << ": " << r.err;
        EXPECT_FALSE(test::FileExists(dir / "vystup.out")) << c.name;
    }
}

// Linux only: a session without a display.
#ifndef _WIN32
TEST(CommandLine, WithoutADisplayGraphicsFailAtTheFirstPixel) {
    // The track is read and measured first: a track too big for the grid stops there, a good
    // one reaches the drawing, whose first pixel ends the program.
    struct Case {
        const char* name;
        std::string track;
        std::string out;
        int exitCode;
    };
    const Case cases[] = {
        {"good track", DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"}),
         "BGI Error: Graphics not initialized (use InitGraph)\r\n", 1},
        {"102 lines", DosLines(std::vector<std::string>(102, "XS")),
         "Runtime error 201 at LoadMap (map index).\r\n", 201},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", c.track);
        test::ProcessResult r = test::RunCommand(
            {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
             test::GridraceBinary()},
            dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_FALSE(test::FileExists(dir / "vystup.out")) << c.name;
    }
}
#endif

}  // namespace
}  // namespace gridrace
