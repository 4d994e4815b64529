// Inputs without a bound, through the binary: files that never end, paths longer than a name
// can be, a file-size limit, the signals that end a run, and folders that are not there. Each
// run ends with its exit code and exact output, and leaves the route file it should; so do a
// drive and a watched run that a signal ends between two steps, and a watched run whose frames
// outgrow a file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_support.hpp"
#include "test_support.hpp"
#include "tracks.hpp"

namespace gridrace {
namespace {

namespace fs = std::filesystem;
using test::DosLines;
using test::RuntimeErrorLine;

// Start (2, 2), finish (4, 5); the route (1, 1), (1, 2).
const std::string kMapA = DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

// Five nested folders of 59 letters: with the file name, a path of 310 bytes, longer than the
// 255 that a bound name holds.
const std::string kDeep = [] {
    std::string path;
    for (char c = 'a'; c < 'f'; ++c) {
        path += (path.empty() ? "" : "/") + std::string(59, c);
    }
    return path;
}();

const std::string kNulReport =
    ":1:1: error: this file is not a text track: 10,404 of its first 10,404 bytes are NUL "
    "bytes\n";
const std::string kNulEnd =
    ": no route: the program ends with \"Runtime error 201 at LoadMap (map index).\" (exit code "
    "201): a line of the track is longer than 101 characters or the track has more than 101 "
    "lines (a file with LF line ends reads as one long line)\n";

// Waits until the program has opened its mouse or moves file, a named pipe, and reads it; writes
// `line` and sends `signal` while it waits for the next. The pipe is closed a little later, so
// that a program that did not take the signal would read to its end and run on.
std::function<void(const std::string&, int)> SignalWhileWaiting(int signal,
                                                                std::string line = "1\n") {
    return [signal, line](const std::string& dir, int pid) {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 60000; ++tries) {
            fd = ::open((dir + "/buttons").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_GE(fd, 0) << "the program never opened its mouse file";
        EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(::kill(pid, signal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(fd);
    };
}

// Each signal at its default in the program, whatever the test runner set.
void DefaultSignals() {
    for (int s : {SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) {
        ::signal(s, SIG_DFL);
    }
}

TEST(BoundedInputs, EachEndsAtOnceWithItsOutcome) {
    const test::ChainTrack chain = test::ZigZagChain(test::ChainCells, 100);
    auto withMapA = [](const test::TempDir& d) { test::WriteFile(d / "mapa11.txt", kMapA); };
    auto withPipe = [](const test::TempDir& d) {
        test::WriteFile(d / "mapa11.txt", kMapA);
        ASSERT_EQ(::mkfifo((d / "buttons").c_str(), 0644), 0);
    };
    struct Case {
        const char* name;
        std::function<void(const test::TempDir&)> prepare;
        std::vector<std::string> args;  // after the binary
        int exitCode;
        std::string out;
        std::string err;
        std::optional<std::string> route;  // what vystup.out holds; nothing: there is none
        std::vector<std::string> prefix = {};  // a command in front of the binary
        std::function<void(const std::string&, int)> whileRunning = nullptr;
        std::string made = {};  // a file that the run writes besides
    };
    const Case cases[] = {
        {"a megabyte of NUL bytes checked",
         [](const test::TempDir& d) { test::WriteFile(d / "t.txt", std::string(1 << 20, '\0')); },
         {"--check", "t.txt"}, 1, "t.txt" + kNulReport + "t.txt" + kNulEnd, "", std::nullopt},
        {"/dev/zero checked", withMapA, {"--check", "/dev/zero"}, 1,
         "/dev/zero" + kNulReport + "/dev/zero" + kNulEnd, "", std::nullopt},
        {"/dev/zero as the mouse file", withMapA, {"--headless", "--mouse", "/dev/zero"}, 64, "",
         "gridrace: mouse file '/dev/zero' line 1: expected a button state 0..65535\n",
         std::nullopt},
        {"/dev/zero as the moves file", withMapA,
         {"--drive", "--headless", "--moves", "/dev/zero"}, 64, "",
         "gridrace: moves file '/dev/zero' line 1: expected dvx,dvy (each -1, 0 or 1, not both "
         "0), crash or undo\n",
         std::nullopt},
        {"a mouse file of more than ten million lines",
         [](const test::TempDir& d) {
             test::WriteFile(d / "mapa11.txt", kMapA);
             test::WriteFile(d / "buttons", std::string(10'000'000, '\n') + "1\n");
         },
         {"--headless", "--mouse", "buttons"}, 64, "",
         "gridrace: mouse file 'buttons' line 10000001: more than 10,000,000 lines, more than "
         "any script needs\n",
         std::nullopt},
        {"a track checked by a path of 310 bytes",
         [](const test::TempDir& d) {
             fs::create_directories(d / kDeep);
             test::WriteFile(d / (kDeep + "/mapa11.txt"), kMapA);
         },
         {"--check", kDeep + "/mapa11.txt"}, 0,
         kDeep + "/mapa11.txt: route of 2 moves, found by the search; shortest possible 2\n" +
             kDeep + "/mapa11.txt: route: 1,1 1,2\n" + kDeep + "/mapa11.txt: shortest: 1,1 1,2\n",
         "", std::nullopt},
        {"a mouse file and a screenshot by paths of 310 bytes",
         [](const test::TempDir& d) {
             fs::create_directories(d / kDeep);
             test::WriteFile(d / "mapa11.txt", kMapA);
             test::WriteFile(d / (kDeep + "/buttons"), "1\n1\n1\n2\n");
         },
         {"--headless", "--mouse", kDeep + "/buttons", "--screenshot", kDeep + "/screen.png"}, 0,
         "", "", "1,1\r\n1,2\r\n", {}, nullptr, kDeep + "/screen.png"},
        {"a name longer than the system allows", withMapA,
         {"--check", std::string(300, 'n') + ".txt"}, 1,
         std::string(300, 'n') + ".txt:1:1: error: the program cannot open the track\n" +
             std::string(300, 'n') +
             ".txt: no route: the program ends with \"Runtime error 003 at main program (open "
             "map file).\" (exit code 3)\n",
         "", std::nullopt},
        // The file may grow to 200 bytes: the first buffer reaches the disk whole, the second in
        // part, and the write of the rest fails with EFBIG instead of ending the program.
        {"a file-size limit, SIGXFSZ at its default",
         [&](const test::TempDir& d) { test::WriteFile(d / "mapa11.txt", chain.track); },
         {"--headless"}, 101, RuntimeErrorLine(101, "WriteRoute (write route file)"), "",
         chain.route.substr(0, 200), {"prlimit", "--fsize=200"}},
        {"SIGTERM while waiting for the mouse file", withPipe, {"--headless", "--mouse", "buttons"},
         0, "", "", "", {}, SignalWhileWaiting(SIGTERM)},
        {"SIGINT while waiting for the mouse file", withPipe, {"--headless", "--mouse", "buttons"},
         0, "", "", "", {}, SignalWhileWaiting(SIGINT)},
        {"SIGHUP while waiting for the mouse file", withPipe, {"--headless", "--mouse", "buttons"},
         0, "", "", "", {}, SignalWhileWaiting(SIGHUP)},
        // The signal, come while the steps were read, ends the drive and the race before their
        // first step, the steps read before it untaken.
        {"SIGTERM while a drive waits for its moves file", withPipe,
         {"--drive", "--headless", "--moves", "buttons"}, 0, "",
         "gridrace: driving: 0 moves, 0 crashes\n", "", {}, SignalWhileWaiting(SIGTERM, "1,1\n")},
        {"SIGTERM while a race waits for its moves file", withPipe,
         {"--race", "you,exact", "--headless", "--moves", "buttons"}, 0, "",
         "gridrace: did not finish: car 1 (you): 0 turns, 0 crashes\n"
         "gridrace: did not finish: car 2 (exact): 0 turns, 0 crashes\n",
         "", {}, SignalWhileWaiting(SIGTERM, "1,1\n")},
        {"a route file in a folder that is not there",
         [](const test::TempDir& d) {
             test::WriteFile(d / "mapa11.txt", kMapA);
             fs::create_symlink("missing/route.out", d / "vystup.out");
         },
         {"--headless"}, 3, RuntimeErrorLine(3, "main program (create route file)"), "",
         std::nullopt},
        {"a track in a folder that is not there",
         [](const test::TempDir& d) { fs::create_symlink("missing/track.txt", d / "mapa11.txt"); },
         {"--headless"}, 3, RuntimeErrorLine(3, "main program (open map file)"), "",
         std::nullopt},
        {"a track in a working folder that was removed", [](const test::TempDir&) {},
         {"--headless"}, 3, RuntimeErrorLine(3, "main program (open map file)"), "",
         std::nullopt,
         {"sh", "-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" \"$@\""}},
        {"a track checked in a folder that is not there", withMapA,
         {"--check", "missing/mapa11.txt"}, 1,
         "missing/mapa11.txt:1:1: error: the program cannot open the track\n"
         "missing/mapa11.txt: no route: the program ends with \"Runtime error 003 at main "
         "program (open map file).\" (exit code 3)\n",
         "", std::nullopt},
        {"a track missing from a folder that is there", withMapA, {"--check", "t.txt"}, 1,
         "t.txt:1:1: error: the program cannot open the track\n"
         "t.txt: no route: the program ends with \"Runtime error 002 at main program (open map "
         "file).\" (exit code 2)\n",
         "", std::nullopt},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        c.prepare(dir);
        std::vector<std::string> argv = c.prefix;
        argv.push_back(test::GridraceBinary());
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::RunOptions options{.inChild = DefaultSignals, .killAfterSeconds = 60};
        if (c.whileRunning) {
            options.whileRunning = [&](int pid) { c.whileRunning(dir.Path(), pid); };
        }
        test::ProcessResult r = test::RunCommand(argv, dir.Path(), options);
        ASSERT_FALSE(r.killed) << c.name << ": did not end";
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        if (c.route) {
            EXPECT_TRUE(test::FileExists(dir / "vystup.out")) << c.name;
            EXPECT_EQ(test::ReadFile(dir / "vystup.out"), *c.route) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(dir / "vystup.out")) << c.name << ": a route file was made";
        }
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::exists(dir / c.made) && fs::file_size(dir / c.made) > 0) << c.name;
        }
    }
}

// Waits until `path` is there, then sends `signal` to `pid`.
void SignalOnceThere(const std::string& path, int pid, int signal) {
    for (int tries = 0; !fs::exists(path) && tries < 60000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(fs::exists(path)) << path << " never came";
    EXPECT_EQ(::kill(pid, signal), 0);
}

long Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

TEST(BoundedInputs, ASignalBetweenTwoStepsEndsTheRunAsTheRightButtonDoes) {
    // A drive of a million steps, a move and its undo over and over, whose keys are all waiting:
    // SIGTERM as soon as the route file has been created, before the first of them. The drive
    // ends there with the route file empty, having taken few of them (a status line each).
    {
        constexpr long kSteps = 1'000'000;
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", kMapA);
        std::string moves;
        for (long i = 0; i < kSteps / 2; ++i) {
            moves += "1,1\r\nundo\r\n";
        }
        test::WriteFile(dir / "steps", moves);
        test::RunOptions options{.inChild = DefaultSignals, .killAfterSeconds = 120};
        options.whileRunning = [&](int pid) { SignalOnceThere(dir / "vystup.out", pid, SIGTERM); };
        const test::ProcessResult r =
            test::RunGridrace({"--drive", "--headless", "--moves", "steps"}, dir.Path(), options);
        ASSERT_FALSE(r.killed) << "the drive did not end";
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "");
        EXPECT_TRUE(r.err.starts_with("gridrace: driving: 0 moves, 0 crashes\n"))
            << r.err.substr(0, 200);
        EXPECT_LT(Lines(r.err), kSteps / 2);
    }
    // A watched run of some 500 frames: SIGHUP once the first frame is there. The run ends
    // after a frame, before the trace, so no route file is made, as when the right button ends
    // a watched run then; every frame it wrote is whole, and was told on standard error.
    {
        const test::ChainTrack chain = test::ZigZagChain(test::ChainCells, test::ChainCells - 1);
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", chain.track);
        fs::create_directory(dir / "frames");
        test::RunOptions options{.inChild = DefaultSignals, .killAfterSeconds = 120};
        options.whileRunning = [&](int pid) {
            SignalOnceThere(dir / "frames/frame-0001.png", pid, SIGHUP);
        };
        const test::ProcessResult r =
            test::RunGridrace({"--headless", "--watch", "--frames", "frames"}, dir.Path(), options);
        ASSERT_FALSE(r.killed) << "the watched run did not end";
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "vystup.out"));
        const std::vector<std::string> frames = test::DirectoryEntries(dir / "frames");
        // One line a frame, after the one that tells of the rows below the screen.
        const std::string offScreen = "gridrace: rows 14 to 100 lie below the screen; --fit shows them\n";
        ASSERT_TRUE(r.err.starts_with(offScreen)) << r.err;
        EXPECT_EQ(static_cast<long>(frames.size()), Lines(r.err) - 1) << r.err;
        for (const std::string& frame : frames) {
            EXPECT_TRUE(frame.starts_with("frame-")) << frame;
            EXPECT_EQ(test::ReadPng(dir / ("frames/" + frame)).error, "") << frame;
        }
    }
}

// The frames may grow to the size of the first: the first frame that is bigger cannot be
// written. It leaves no file, not even in part, and ends the frames with one line on standard
// error; the frames before it are whole, and the run goes on as it would.
TEST(BoundedInputs, AFrameOverTheFileSizeLimitLeavesNoFileAndEndsTheFrames) {
    const std::string track = test::ReadFile(test::SourceDir() + "/examples/loop/mapa11.txt");
    const std::vector<std::string> args{"--headless", "--watch", "--frames", "frames"};
    test::TempDir free, limited;
    for (const test::TempDir* d : {&free, &limited}) {
        test::WriteFile(*d / "mapa11.txt", track);
        fs::create_directory(*d / "frames");
    }
    const test::ProcessResult whole = test::RunGridrace(args, free.Path());
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::vector<std::string> all = test::DirectoryEntries(free / "frames");
    ASSERT_GE(all.size(), 2u);
    const auto limit = static_cast<rlim_t>(fs::file_size(free / ("frames/" + all[0])));
    std::size_t first = 1;
    while (first < all.size() && fs::file_size(free / ("frames/" + all[first])) <= limit) {
        ++first;
    }
    ASSERT_LT(first, all.size()) << "no frame is bigger than the first";

    test::RunOptions options{.inChild =
                                 [limit] {
                                     DefaultSignals();
                                     rlimit size{limit, limit};
                                     ::setrlimit(RLIMIT_FSIZE, &size);
                                 },
                             .killAfterSeconds = 60};
    const test::ProcessResult r = test::RunGridrace(args, limited.Path(), options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, whole.out);
    const std::vector<std::string> kept(all.begin(), all.begin() + static_cast<long>(first));
    ASSERT_EQ(test::DirectoryEntries(limited / "frames"), kept);
    for (const std::string& frame : kept) {
        EXPECT_TRUE(test::ReadFile(limited / ("frames/" + frame)) ==
                    test::ReadFile(free / ("frames/" + frame)))
            << frame;
    }
    // Standard error as without the limit, and the one line after the frame's own.
    const std::string complaint = "gridrace: cannot write frame 'frames/" + all[first] +
                                  "': File too large; no more frames are written\n";
    const std::size_t at = r.err.find(complaint);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(0, at) + r.err.substr(at + complaint.size()), whole.err);
    EXPECT_EQ(Lines(r.err.substr(0, at)), static_cast<long>(first) + 1);
    EXPECT_EQ(test::ReadFile(limited / "vystup.out"), test::ReadFile(free / "vystup.out"));
}

}  // namespace
}  // namespace gridrace
