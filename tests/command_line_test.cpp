// The binary end to end: command line, exit codes and what the program leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;
using test::RunGridrace;

// Each case starts the binary inside one shared folder and expects four things: exit code 64,
// nothing on standard output, one line on standard error holding the given text, and a folder with
// the same entries as before. The fixtures are written once, before the loop, so a case may name
// any of them by a relative path.
TEST(CommandLine, UsageErrorsExit64BeforeAnythingIsOpened) {
    test::TempDir dir;
    // Used where the option itself must be refused, so the contents are not to blame. It also
    // stands in as a path that exists but is no folder, in a --frames case.
    test::WriteFile(dir / "good.mouse", "1\n\n2\r\n");
    test::WriteFile(dir / "bad.mouse", "1\nleft\n");
    // One more than 65535, the largest unsigned 16-bit value.
    test::WriteFile(dir / "big.mouse", "65536\n");
    test::WriteFile(dir / "negative.mouse", "-1\n");
    // A name that exists but cannot be read as a file; the expected message is the same as for a
    // missing one.
    std::filesystem::create_directory(dir / "folder.mouse");
    test::WriteFile(dir / "bad.moves", "1,1\r\n\r\n1,2\r\n");
    std::filesystem::create_directory(dir / "old-frames");
    // The case for this folder expects the message to name Frame-0007.PNG, not this partial file,
    // and so also shows that a frame is recognised in a different letter case.
    test::WriteFile(dir / "old-frames/.frame-0001.png.part", "");
    test::WriteFile(dir / "old-frames/Frame-0007.PNG", "");
    struct Case {
        std::vector<std::string> args;
        // A fragment that must occur in standard error, not the whole line; several cases give
        // just the quoted value, such as "not '241'".
        std::string message;
    };
    // Numeric options are tried just outside their range: --watch takes 1 to 240 and is given 0
    // and 241, and --seed is given -1 and 18446744073709551616, which is 2 to the power 64 and so
    // one too many for 64 unsigned bits.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"a.txt", "b.txt"}, "one track only, not 'a.txt' and 'b.txt'"},
        {{"a.txt", "--example", "small"}, "a track and --example cannot be used together"},
        {{"--check", "a.txt", "b.txt"}, "--check takes one track"},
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
        {{"--check", "--watch"}, "--check takes no other option"},
        {{"--drive", "--watch"}, "--watch cannot be used with --drive"},
        {{"--headless", "--watch", "--frames"}, "option --frames needs a folder name"},
        {{"--headless", "--frames", "."}, "--frames needs --headless and --watch"},
        {{"--watch", "--frames", "."}, "--frames needs --headless and --watch"},
        {{"--headless", "--watch", "--frames", "missing"}, "--frames: 'missing' is no folder"},
        {{"--headless", "--watch", "--frames", "good.mouse"}, "'good.mouse' is no folder"},
        {{"--headless", "--watch", "--frames", "old-frames"},
         "--frames: 'old-frames' holds frames already ('Frame-0007.PNG')"},
        {{"--race"}, "option --race needs a list of drivers"},
        {{"--race", ""}, "--race needs 1 to 4 drivers"},
        {{"--race", "you,,exact"}, "--race needs 1 to 4 drivers"},
        {{"--race", "you,"}, "--race needs 1 to 4 drivers"},
        {{"--race", "you,robot"}, "--race: unknown driver 'robot'"},
        {{"--race", "Exact"}, "--race: unknown driver 'Exact'"},
        {{"--race", "you,exact,good,novice,you"}, "--race takes at most 4 drivers"},
        {{"--race", "exact", "--drive"}, "--race cannot be used with --drive"},
        {{"--race", "exact", "--shortest"}, "--race cannot be used with --shortest"},
        {{"--watch", "--race", "exact"}, "--race cannot be used with --watch"},
        {{"--race", "exact", "--headless", "--mouse", "good.mouse"},
         "--race cannot be used with --mouse"},
        {{"--check", "--race", "exact"}, "--check takes no other option"},
        {{"--seed", "3"}, "--seed needs --race"},
        {{"--race", "exact", "--seed"}, "option --seed needs a number"},
        {{"--race", "exact", "--seed", "-1"}, "--seed takes a number from 0 to"},
        {{"--race", "exact", "--seed", "18446744073709551616"}, "not '18446744073709551616'"},
        {{"--race", "exact", "--seed", "0x10"}, "not '0x10'"},
        {{"--race", "you", "--moves", "bad.moves"}, "--moves needs --headless"},
    };
    // No map file in the folder: a run that got as far as the program would stop with 2.
    const auto before = test::DirectoryEntries(dir.Path());
    // The listing to compare with was taken once, before the loop. If one case leaves an entry
    // behind, the cases after it fail as well, so look at the first failure.
    for (const Case& c : cases) {
        test::ProcessResult r = RunGridrace(c.args, dir.Path());
        EXPECT_EQ(r.exitCode, 64) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one newline means one message: a second complaint or a usage text after it would
        // fail here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(test::DirectoryEntries(dir.Path()), before) << c.args[0];
    }
}

TEST(CommandLine, HelpAndVersion) {
    test::TempDir dir;
    test::ProcessResult version = RunGridrace({"--version"}, dir.Path());
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(version.out.rfind("gridrace ", 0), 0u) << version.out;
    test::ProcessResult help = RunGridrace({"--help"}, dir.Path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("--shortest"), std::string::npos);
    EXPECT_NE(help.out.find("--drive"), std::string::npos);
    EXPECT_NE(help.out.find("--moves"), std::string::npos);
    EXPECT_NE(help.out.find("--race"), std::string::npos);
    EXPECT_NE(help.out.find("--seed"), std::string::npos);
    EXPECT_NE(help.out.find("--fit"), std::string::npos);
    // No usage offers what is refused: a drive or a race is never watched.
    EXPECT_EQ(help.out.find("--drive --watch"), std::string::npos);
    EXPECT_NE(help.out.find("--example NAME"), std::string::npos);
    // The leading newline ties the reference to the start of a line.
    EXPECT_NE(help.out.find("\nSee gridrace(1)"), std::string::npos);
    // A terminal of 80 columns shows every line whole.
    std::istringstream lines(help.out);
    // getline drops the newline, so the 80 counts only what is shown on the line.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    // The folder starts empty and no track is put there, so both options must work without one and
    // write nothing.
    EXPECT_TRUE(test::DirectoryEntries(dir.Path()).empty());
}

// Each case prepares its own folder, runs headless and compares the exit code with the number in
// the runtime error: 002 gives 2 and 201 gives 201.
TEST(CommandLine, MapFileFailures) {
    struct Case {
        const char* name;
        // Runs on the fresh folder before the program starts; a case with an empty body leaves it
        // without a track.
        std::function<void(const test::TempDir&)> prepare;
        std::vector<std::string> args;
        // Compared whole, unlike the standard error below, so the carriage return and line feed at
        // the end count.
        std::string out;
        int exitCode;
        std::string err;  // the start of standard error
    };
    const std::string missing = "Runtime error 002 at main program (open map file).\r\n";
    const Case cases[] = {
        // Standard output as ever; standard error says what to do.
        {"no map file", [](const test::TempDir&) {}, {}, missing, 2,
         "gridrace: no track mapa11.txt in this folder; name one (gridrace TRACK) or try an "
         "example (gridrace --example twist --drive)\n"},
        {"no track file", [](const test::TempDir&) {}, {"missing.txt"}, missing, 2,
         "gridrace: no track file 'missing.txt'\n"},
        {"no folder of the track", [](const test::TempDir&) {}, {"nowhere/track.txt"},
         "Runtime error 003 at main program (open map file).\r\n", 3,
         "gridrace: no track file 'nowhere/track.txt'\n"},
        {"the map file is a directory",
         [](const test::TempDir& d) { std::filesystem::create_directory(d / "mapa11.txt"); }, {},
         "Runtime error 005 at main program (open map file).\r\n", 5, ""},
        {"102 lines",
         [](const test::TempDir& d) {
             // The stop is expected while the map is being loaded, at its index check, and not
             // later at the start cell as in the last case.
             test::WriteFile(d / "mapa11.txt", DosLines(std::vector<std::string>(102, "XS")));
         },
         {}, "Runtime error 201 at LoadMap (map index).\r\n", 201, "gridrace: likely cause: "},
        // The check that the hint suggests is that of the track read.
        {"no start in a track named",
         [](const test::TempDir& d) { test::WriteFile(d / "my track.txt", DosLines({"XXX"})); },
         {"my track.txt"}, "Runtime error 201 at main program (start cell index).\r\n", 201,
         "gridrace: likely cause: the track has no start 'S'; run 'gridrace --check \"my "
         "track.txt\"' for details\n"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that a map from an earlier case cannot satisfy a later one
        // that expects none.
        test::TempDir dir;
        c.prepare(dir);
        std::vector<std::string> args = c.args;
        // Put in front, so a track name in the case stays the last argument. The copy is needed
        // because the cases are const.
        args.insert(args.begin(), "--headless");
        test::ProcessResult r = RunGridrace(args, dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // Only the beginning is compared, as the hint for 102 lines goes on after "likely cause:
        // ".
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
        // An empty expected text would pass the prefix test whatever was printed. This line makes
        // it mean that standard error is empty.
        EXPECT_EQ(r.err.empty(), c.err.empty()) << c.name << ": " << r.err;
        // A run that stops on its map must not leave a route file.
        EXPECT_FALSE(test::FileExists(dir / "vystup.out")) << c.name;
    }
}

// The folder holds the loop track as a decoy, and each run is pointed at another one. The route
// written must equal the one stored with the example named in the case, so reading the wrong track
// shows up as a different route.
TEST(CommandLine, ATrackOrAnExampleIsReadInPlaceOfTheFolderOne) {
    const std::string examples = test::SourceDir() + "/examples";
    test::TempDir dir;
    // The folder's own track, which none of these runs may read.
    const std::string own = test::ReadFile(examples + "/loop/mapa11.txt");
    test::WriteFile(dir / "mapa11.txt", own);
    // Moves for the --drive case, which must end with the same route as the stored one for small.
    test::WriteFile(dir / "small.moves", "1,1\n0,1\n");
    struct Case {
        std::vector<std::string> args;
        std::string example;  // whose route is written
    };
    // The same result is expected from a path, a path after "--", and --example placed before or
    // after the other options.
    const Case cases[] = {
        {{"--headless", examples + "/small/mapa11.txt"}, "small"},
        {{"--headless", "--", examples + "/twist/mapa11.txt"}, "twist"},
        {{"--example", "small", "--headless"}, "small"},
        {{"--headless", "--shortest", "--example", "corner"}, "corner"},
        {{"--headless", "--watch", "--example", "small"}, "small"},
        {{"--drive", "--headless", "--moves", "small.moves", "--example", "small"}, "small"},
    };
    for (const Case& c : cases) {
        test::ProcessResult r = RunGridrace(c.args, dir.Path());
        EXPECT_EQ(r.exitCode, 0) << c.args.back() << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args.back();
        // The whole files are compared, so a difference in line ends fails too.
        EXPECT_EQ(test::ReadFile(dir / "vystup.out"),
                  test::ReadFile(examples + "/" + c.example + "/vystup.out"))
            << c.args.back();
        EXPECT_EQ(test::ReadFile(dir / "mapa11.txt"), own);
        // Without this, a run that wrote nothing could pass on the route of the case before it.
        // The last check of this test also relies on the file being gone.
        std::filesystem::remove(dir / "vystup.out");
    }
    // The check takes its track the same ways.
    test::ProcessResult check = RunGridrace({"--check", "--example", "alley"}, dir.Path());
    // Not 64, so the arguments were accepted and the track was checked; the output has to name the
    // example asked for.
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("alley"), std::string::npos) << check.out;

    // Without a name, or with one that is none, the examples are listed.
    test::ProcessResult listed = RunGridrace({"--example"}, dir.Path());
    // A bare --example is a request for the list: exit code 0, names on standard output. An
    // unknown name below gives 64 and the list on standard error instead.
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find("\n  twist\n"), std::string::npos) << listed.out;
    // The last two would lead to something real if joined to the examples folder as a path, yet
    // they must be refused as names.
    for (const char* name : {"nope", "..", "twist/mapa11.txt"}) {
        test::ProcessResult unknown = RunGridrace({"--headless", "--example", name}, dir.Path());
        EXPECT_EQ(unknown.exitCode, 64) << name;
        EXPECT_EQ(unknown.out, "") << name;
        EXPECT_EQ(unknown.err.rfind(std::string("gridrace: no example '") + name + "'\n", 0), 0u)
            << unknown.err;
        // The newlines on both sides demand a line of its own for the name, indented by two
        // spaces.
        EXPECT_NE(unknown.err.find("\n  twist\n"), std::string::npos) << unknown.err;
    }
    // None of the listing, checking or refused runs above may write a route.
    EXPECT_FALSE(test::FileExists(dir / "vystup.out"));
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
    // The pair shows the order of the steps: the good track gets as far as the graphics error with
    // exit code 1, while 102 lines stop with 201 in loading, before the missing display matters.
    const Case cases[] = {
        {"good track", DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"}),
         "BGI Error: Graphics not initialized (use InitGraph)\r\n", 1},
        {"102 lines", DosLines(std::vector<std::string>(102, "XS")),
         "Runtime error 201 at LoadMap (map index).\r\n", 201},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", c.track);
        // env -u removes the three variables from the child alone, so the result does not depend
        // on the desktop the tests run under. No --headless is passed, since the drawing must go
        // to a real display.
        test::ProcessResult r = test::RunCommand(
            {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
             test::GridraceBinary()},
            dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // The graphics error comes before any route is written, even for a track that can be
        // driven.
        EXPECT_FALSE(test::FileExists(dir / "vystup.out")) << c.name;
    }
}
#endif

}  // namespace
}  // namespace gridrace
