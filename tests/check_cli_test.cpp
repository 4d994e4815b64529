// gridrace --check and the stop hint, end to end through the binary.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::DosLines;
using test::RunGridrace;

std::string Repeat(const std::string& bytes, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += bytes;
    }
    return out;
}

const std::string kGood = DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

TEST(CheckCommand, ReportsAndChangesNothing) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", kGood);
    test::WriteFile(dir / "broken.txt", "XXXXXX\nXS...X\nX....X\nX...CX\nXXXXXX\n");
    const auto before = test::DirectoryEntries(dir.Path());

    test::ProcessResult good = RunGridrace({"--check"}, dir.Path());
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out,
              "mapa11.txt: route of 2 moves, found by the search; shortest possible 2\n"
              "mapa11.txt: route: 1,1 1,2\n"
              "mapa11.txt: shortest: 1,1 1,2\n");
    EXPECT_EQ(good.err, "");

    test::ProcessResult broken = RunGridrace({"--check", "broken.txt"}, dir.Path());
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out.rfind("broken.txt:1:7: error: line ends with LF alone", 0), 0u)
        << broken.out;
    EXPECT_EQ(broken.err, "");

    test::ProcessResult missing = RunGridrace({"--check", "none.txt"}, dir.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("Runtime error 002"), std::string::npos) << missing.out;

    // No window, no route file, nothing else written.
    EXPECT_EQ(test::DirectoryEntries(dir.Path()), before);
    EXPECT_EQ(test::ReadFile(dir / "mapa11.txt"), kGood);
}

TEST(CheckCommand, TheRouteIsTheOneTheProgramWrites) {
    const std::string tracks = test::SourceDir() + "/tests/data/tracks/";
    const std::string cases[] = {
        kGood,
        DosLines({"XXXXXXX", "X....CX", "X.....X", "X.....X", "X.S...X", "X.....X", "XXXXXXX"}),
        // The route goes on after a crash into row 4.
        DosLines({"XXXXXXX", "XS.C..X", "X.....X", "XXXXXXX", "XXXXXXX"}),
        test::ReadFile(tracks + "barto_big.txt"),
        test::ReadFile(tracks + "maze.txt"),
    };
    for (const std::string& track : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", track);
        test::ProcessResult check = RunGridrace({"--check"}, dir.Path());
        ASSERT_EQ(check.exitCode, 0) << check.out;
        const std::string routeLine = "mapa11.txt: route: ";
        const std::size_t at = check.out.find(routeLine);
        ASSERT_NE(at, std::string::npos) << check.out;
        std::string expected = check.out.substr(at + routeLine.size());
        expected = expected.substr(0, expected.find('\n'));

        test::ProcessResult run = RunGridrace({"--headless"}, dir.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out;
        std::string written = test::ReadFile(dir / "vystup.out");
        std::replace(written.begin(), written.end(), '\n', ' ');
        written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
        EXPECT_EQ(written, expected + " ") << check.out;
    }
}

// A track that changes while it is checked. A writer that replaces the file, as editors save
// (a new file renamed over the old one), is seen whole: every run reports exactly what it reports
// for one of the versions. A writer that rewrites the file in place, in small pieces, may be seen
// mid-write: every run must still end with its findings and exit code 0 or 1 (under the
// sanitizers: no report, which would show on standard error).
// Linux only: a writer in a forked process.
#ifndef _WIN32
TEST(CheckCommand, ATrackRewrittenWhileItIsCheckedStillGetsFindings) {
    std::string ragged;  // 100 lines of 1 to 100 characters
    for (int i = 1; i <= 100; ++i) {
        ragged += std::string(static_cast<std::size_t>(i), i % 7 == 0 ? 'S' : 'X') + "\r\n";
    }
    const std::string versions[] = {
        test::ReadFile(test::SourceDir() + "/tests/data/tracks/barto_big.txt"),
        kGood,
        ragged,
        "XXXXXX\nXS...X\nX....X\nX...CX\nXXXXXX\n",
        Repeat(std::string(101, '.') + "\r\n", 102),
        DosLines({"XXXXXXX", "XS.C..X", "X.....X", "XXXXXXX", "XXXXXXX"}),
    };
    std::vector<std::string> reports;  // what the check says on each version, the file at rest
    for (const std::string& bytes : versions) {
        test::TempDir at;
        test::WriteFile(at / "mapa11.txt", bytes);
        reports.push_back(RunGridrace({"--check"}, at.Path()).out);
    }
    // Writes version after version into `path` for ever, whole or in pieces.
    auto replacing = [&](const std::string& path, const std::string& bytes) {
        const std::string next = path + ".new";
        test::WriteFile(next, bytes);
        if (::rename(next.c_str(), path.c_str()) != 0) {
            ::_exit(1);
        }
    };
    auto inPlace = [&](const std::string& path, const std::string& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 61) {
            if (::write(fd, bytes.data() + at, std::min<std::size_t>(61, bytes.size() - at)) < 0) {
                ::_exit(1);
            }
        }
        ::close(fd);
    };
    struct Writer {
        const char* name;
        std::function<void(const std::string&, const std::string&)> write;
        bool seenWhole;
    };
    const Writer writers[] = {{"replaced by rename", replacing, true},
                              {"rewritten in place", inPlace, false}};
    for (const Writer& w : writers) {
        test::TempDir dir;
        const std::string path = dir / "mapa11.txt";
        test::WriteFile(path, versions[0]);
        // Ends the writer however the test ends.
        struct Child {
            pid_t pid = ::fork();
            void Stop() {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                    pid = 0;
                }
            }
            ~Child() { Stop(); }
        } writer;
        ASSERT_GE(writer.pid, 0);
        if (writer.pid == 0) {
            for (std::size_t round = 0;; ++round) {
                w.write(path, versions[round % std::size(versions)]);
            }
        }
        for (int run = 0; run < 300; ++run) {
            test::ProcessResult r = RunGridrace({"--check"}, dir.Path());
            ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1)
                << w.name << ", run " << run << ": " << r.exitCode << "\n" << r.out << r.err;
            ASSERT_EQ(r.err, "") << w.name << ", run " << run;
            ASSERT_NE(r.out.find("mapa11.txt: "), std::string::npos)
                << w.name << ", run " << run << ": " << r.out;
            if (w.seenWhole) {
                ASSERT_NE(std::find(reports.begin(), reports.end(), r.out), reports.end())
                    << w.name << ", run " << run << ": a state that never was:\n" << r.out;
            }
        }
        // Which versions the runs caught depends on how the two processes were scheduled, so it
        // is not counted. Once the writing stops, the file left behind is checked as any other.
        writer.Stop();
        test::WriteFile(path, kGood);
        test::ProcessResult still = RunGridrace({"--check"}, dir.Path());
        EXPECT_EQ(still.exitCode, 0) << w.name << ": " << still.out << still.err;
        EXPECT_EQ(still.out, reports[1]) << w.name;
    }
}
#endif

TEST(CheckCommand, UsageErrors) {
    test::TempDir dir;
    const std::vector<std::string> cases[] = {
        {"--check", "--headless"},
        {"--headless", "--check"},
        {"--check", "a.txt", "b.txt"},
    };
    for (const auto& args : cases) {
        test::ProcessResult r = RunGridrace(args, dir.Path());
        EXPECT_EQ(r.exitCode, 64) << args[1];
        EXPECT_EQ(r.out, "") << args[1];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(test::DirectoryEntries(dir.Path()).empty());
}

TEST(StopHint, OnStandardErrorAfterAStopTheTrackCaused) {
    struct Case {
        const char* name;
        std::string track;
        std::string out;  // the program's own output, unchanged
        int exitCode;
        std::string cause;  // empty: no hint
    };
    const Case cases[] = {
        {"LF line ends", "XXXXXX\nXS...X\nX....X\nX...CX\nXXXXXX\n" + std::string(70, 'X'),
         "Runtime error 201 at LoadMap (map index).\r\n", 201, "longer than 101 characters"},
        {"101 lines", Repeat("XXXXX\r\n", 101),
         "Runtime error 201 at MeasureMap (row scan index).\r\n", 201, "101 lines"},
        {"first line of 101", DosLines({std::string(101, 'X'), "XXXXX"}),
         "Runtime error 201 at MeasureMap (column scan index).\r\n", 201, "101 characters"},
        {"no start", DosLines({"XXXXXX", "X....X", "X...CX", "XXXXXX"}),
         "Runtime error 201 at main program (start cell index).\r\n", 201, "no start 'S'"},
        {"start on row 1", DosLines({"XSXXXX", "X....X", "X...CX", "XXXXXX"}),
         "Runtime error 201 at HasOpenNeighbour (neighbour cell index).\r\n", 201,
         "first row or first column"},
        {"no route", DosLines({"XXXXX", "XS.CX", "XXXXX"}),
         "No route: the finish cannot be reached.\r\n", 3, "no sequence of moves"},
        {"a route", kGood, "", 0, ""},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", c.track);
        test::ProcessResult r = RunGridrace({"--headless"}, dir.Path());
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        if (c.cause.empty()) {
            EXPECT_EQ(r.err, "") << c.name;
            continue;
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("gridrace --check"), std::string::npos) << c.name << ": " << r.err;
    }

    // A stop that the track did not cause gets no hint.
    test::TempDir unreadable;
    std::filesystem::create_directory(unreadable / "mapa11.txt");
    test::ProcessResult r = RunGridrace({"--headless"}, unreadable.Path());
    EXPECT_EQ(r.out, "Runtime error 005 at main program (open map file).\r\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace gridrace
