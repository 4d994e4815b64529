// The example tracks under examples/: each one run through the binary headless must end as its
// expected.txt says (exit code, standard output, whether a route file is written) and write the
// route file of the folder byte for byte; and every expected route must be one that the move
// rules allow on its own track, checked here without the program's own search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "check/track_check.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

namespace fs = std::filesystem;

std::string ExamplesDir() {
    return test::SourceDir() + "/examples";
}

// The folders under examples/ that hold a track, sorted by name.
std::vector<std::string> ExampleNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ExamplesDir())) {
        if (fs::exists(entry.path() / "mapa11.txt")) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// expected.txt: "exit code: N", "stdout: TEXT" (without its CR LF; nothing after the colon for
// no output), "route file: vystup.out" or "route file: none".
struct Expected {
    int exitCode = -1;
    std::string out;
    bool routeFile = false;
    std::string error;  // empty when the file was understood
};

Expected ReadExpected(const std::string& path) {
    Expected e;
    std::istringstream in(test::ReadFile(path));
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        auto value = [&](const std::string& key, std::string& into) {
            if (line.rfind(key, 0) != 0) {
                return false;
            }
            into = line.substr(key.size());
            if (!into.empty() && into.front() == ' ') {
                into.erase(0, 1);
            }
            ++seen;
            return true;
        };
        std::string text;
        if (value("exit code:", text)) {
            e.exitCode = std::atoi(text.c_str());
        } else if (value("stdout:", text)) {
            e.out = text.empty() ? "" : text + "\r\n";
        } else if (value("route file:", text)) {
            e.routeFile = text == "vystup.out";
            if (!e.routeFile && text != "none") {
                e.error = "route file is neither vystup.out nor none: " + text;
            }
        } else {
            e.error = "unknown line: " + line;
        }
    }
    if (seen != 3 && e.error.empty()) {
        e.error = "expected three lines: exit code, stdout, route file";
    }
    return e;
}

class Example : public testing::TestWithParam<std::string> {
  protected:
    std::string Dir() const { return ExamplesDir() + "/" + GetParam(); }
};

TEST_P(Example, RunsHeadlessAsExpected) {
    const Expected expected = ReadExpected(Dir() + "/expected.txt");
    ASSERT_EQ(expected.error, "");
    ASSERT_EQ(test::FileExists(Dir() + "/vystup.out"), expected.routeFile)
        << "expected.txt and the folder disagree about the route file";

    test::TempDir run;
    test::WriteFile(run / "mapa11.txt", test::ReadFile(Dir() + "/mapa11.txt"));
    const test::ProcessResult r = test::RunGridrace({"--headless"}, run.Path());
    EXPECT_EQ(r.exitCode, expected.exitCode);
    EXPECT_EQ(r.out, expected.out);
    if (expected.routeFile) {
        ASSERT_TRUE(test::FileExists(run / "vystup.out"));
        EXPECT_EQ(test::ReadFile(run / "vystup.out"), test::ReadFile(Dir() + "/vystup.out"));
    } else {
        EXPECT_FALSE(test::FileExists(run / "vystup.out"));
    }
}

// A track as the examples draw them: CR LF after every line, all lines of one length, at most
// 100 lines of at most 100 characters. Returns the lines, or an empty list with `error` set.
std::vector<std::string> ReadTrack(const std::string& bytes, std::string& error) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            error = "line " + std::to_string(lines.size() + 1) + " has no CR LF";
            return {};
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_of("\r\n") != std::string::npos ||
            lines[i].size() != lines.front().size()) {
            error = "line " + std::to_string(i + 1) + " is not like the first line";
            return {};
        }
    }
    if (lines.empty() || lines.size() > 100 || lines.front().empty() ||
        lines.front().size() > 100) {
        error = "not 1 to 100 lines of 1 to 100 characters";
        return {};
    }
    return lines;
}

struct Move {
    int vx, vy;
};

// "vx,vy" CR LF per line, decimal without leading zeros or spaces, "-" before negatives.
std::vector<Move> ReadRoute(const std::string& bytes, std::string& error) {
    std::vector<Move> moves;
    std::size_t at = 0;
    auto number = [&](const std::string& s, int& into) {
        const std::string digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
        if (digits.size() != 1 || digits[0] < '1' || digits[0] > '5') {
            return false;  // every component of a move is -5..-1 or 1..5
        }
        into = s[0] == '-' ? -(digits[0] - '0') : digits[0] - '0';
        return true;
    };
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::string line = bytes.substr(at, end == std::string::npos ? end : end - at);
        const std::size_t comma = line.find(',');
        Move m{};
        if (end == std::string::npos || comma == std::string::npos ||
            !number(line.substr(0, comma), m.vx) || !number(line.substr(comma + 1), m.vy)) {
            error = "line " + std::to_string(moves.size() + 1) + " is not vx,vy CR LF: " + line;
            return {};
        }
        moves.push_back(m);
        at = end + 2;
    }
    return moves;
}

// Walks a route from the start over the track and lists every move the rules forbid. A move
// changes each velocity component by -1, 0 or +1 (both unchanged only where the limit of 5 held
// a component), keeps each component non-zero and within -5..5, and lands inside rows 1 to
// rows - 1 and columns 1 to cols - 1 on a cell that is no wall. A car that could have crashed
// where it stands (some trial from there lands on a wall inside those bounds) may also leave
// from a standstill, with both components 1 or -1. The route ends on its first "C" cell.
std::vector<std::string> RouteProblems(const std::vector<std::string>& track,
                                       const std::vector<Move>& moves) {
    const int rows = static_cast<int>(track.size());
    const int cols = static_cast<int>(track.front().size());
    auto at = [&](int r, int c) { return track[r - 1][c - 1]; };
    auto inside = [&](int r, int c) { return r > 0 && c > 0 && r < rows && c < cols; };
    auto clamp = [](int v) { return std::clamp(v, -5, 5); };

    int row = 0, col = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (at(r, c) == 'S') {
                row = r;
                col = c;
            }
        }
    }
    std::vector<std::string> problems;
    if (row == 0) {
        return {"the track has no S"};
    }
    if (moves.empty()) {
        return {"the route is empty"};
    }
    int vx = 0, vy = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move m = moves[i];
        const std::string where = "move " + std::to_string(i + 1) + " (" + std::to_string(m.vx) +
                                  "," + std::to_string(m.vy) + ") from (" + std::to_string(row) +
                                  ", " + std::to_string(col) + "): ";
        bool canCrash = false;
        for (int ax = -1; ax <= 1; ++ax) {
            for (int ay = -1; ay <= 1; ++ay) {
                const int nx = clamp(vx + ax), ny = clamp(vy + ay);
                canCrash =
                    canCrash || ((ax != 0 || ay != 0) && nx != 0 && ny != 0 &&
                                 inside(row + nx, col + ny) && at(row + nx, col + ny) == 'X');
            }
        }
        const bool steady = std::abs(m.vx - vx) <= 1 && std::abs(m.vy - vy) <= 1 &&
                            (m.vx != vx || m.vy != vy || std::abs(vx) == 5 || std::abs(vy) == 5);
        const bool fromStandstill = canCrash && std::abs(m.vx) == 1 && std::abs(m.vy) == 1;
        if (!steady && !fromStandstill) {
            problems.push_back(where + "not reachable from velocity (" + std::to_string(vx) + "," +
                               std::to_string(vy) + ")");
        }
        row += m.vx;
        col += m.vy;
        vx = m.vx;
        vy = m.vy;
        if (!inside(row, col)) {
            problems.push_back(where + "lands outside the bounds");
            return problems;
        }
        if (at(row, col) == 'X') {
            problems.push_back(where + "lands on a wall");
        }
        if (at(row, col) == 'C' && i + 1 != moves.size()) {
            problems.push_back(where + "reaches a C before the last move");
        }
    }
    if (at(row, col) != 'C') {
        problems.push_back("the last move does not end on a C");
    }
    return problems;
}

TEST_P(Example, TrackAndRouteFollowTheRules) {
    std::string error;
    const std::vector<std::string> track = ReadTrack(test::ReadFile(Dir() + "/mapa11.txt"), error);
    ASSERT_EQ(error, "") << "mapa11.txt";
    if (!test::FileExists(Dir() + "/vystup.out")) {
        return;  // no route to check
    }
    const std::vector<Move> moves = ReadRoute(test::ReadFile(Dir() + "/vystup.out"), error);
    ASSERT_EQ(error, "") << "vystup.out";
    const std::vector<std::string> problems = RouteProblems(track, moves);
    std::string all;
    for (const std::string& p : problems) {
        all += "\n  " + p;
    }
    EXPECT_TRUE(problems.empty()) << moves.size() << " moves:" << all;
}

// The real tracks through the binary: every track that has a route gets one that the rules
// allow, the exact route where the search gives up, and `--shortest` writes exactly the route
// that `--check` lists as the shortest. A track without a route ends with exit code 3.
TEST(RealTracks, EveryTrackWithARouteGetsOne) {
    int routes = 0;
    for (const std::string& name : test::DirectoryEntries(test::RealTracksDir())) {
        if (!name.ends_with(".txt")) {
            continue;
        }
        SCOPED_TRACE(name);
        const std::string path = test::RealTracksDir() + "/" + name;
        std::string error;
        const std::vector<std::string> track = ReadTrack(test::ReadFile(path), error);
        ASSERT_EQ(error, "");
        const CheckResult check = CheckTrack(path);
        ASSERT_TRUE(check.searchedShortest);

        auto run = [&](const std::vector<std::string>& args, std::string& route) {
            test::TempDir dir;
            test::WriteFile(dir / "mapa11.txt", test::ReadFile(path));
            test::ProcessResult r = test::RunGridrace(args, dir.Path());
            route = test::FileExists(dir / "vystup.out") ? test::ReadFile(dir / "vystup.out") : "";
            return r;
        };
        std::string route, shortest;
        const test::ProcessResult normal = run({"--headless"}, route);
        const test::ProcessResult exact = run({"--headless", "--shortest"}, shortest);
        if (!check.shortest) {
            EXPECT_EQ(normal.exitCode, 3);
            EXPECT_EQ(exact.exitCode, 3);
            continue;
        }
        ++routes;
        ASSERT_EQ(normal.exitCode, 0) << normal.out;
        ASSERT_EQ(exact.exitCode, 0) << exact.out;
        for (const std::string* file : {&route, &shortest}) {
            const std::vector<Move> moves = ReadRoute(*file, error);
            ASSERT_EQ(error, "");
            std::string all;
            for (const std::string& p : RouteProblems(track, moves)) {
                all += "\n  " + p;
            }
            EXPECT_EQ(all, "");
        }
        std::string listed = FormatMoves(*check.shortest);
        std::replace(listed.begin(), listed.end(), ' ', '\n');
        std::string written = shortest;
        std::erase(written, '\r');
        EXPECT_EQ(written, listed + "\n");
        const bool gaveUp = normal.err.find("the search gives up") != std::string::npos;
        EXPECT_EQ(gaveUp, check.searchEnd != SearchEnd::FinishExpanded);
        if (gaveUp) {
            EXPECT_EQ(route, shortest);
        }
    }
    EXPECT_GT(routes, 0);
}

// Test names from folder names: letters and digits kept, anything else made "_".
std::string TestName(const testing::TestParamInfo<std::string>& param) {
    std::string name = param.param;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, testing::ValuesIn(ExampleNames()), TestName);

// The checker itself, on a track with a known answer: Map A of the small example. Its route
// 1,1 and 1,2 is legal; each of these is not.
TEST(RouteChecker, RejectsWhatTheRulesForbid) {
    const std::vector<std::string> track = {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};
    struct Case {
        const char* name;
        std::vector<Move> moves;
        std::string problem;  // start of the first problem; empty: legal
    };
    const Case cases[] = {
        {"the route of the example", {{1, 1}, {1, 2}}, ""},
        {"a change of 2 in one component", {{1, 3}}, "move 1 (1,3) from (2, 2): not reachable"},
        {"a landing on a wall", {{-1, -1}}, "move 1 (-1,-1) from (2, 2): lands on a wall"},
        {"a landing on the last row", {{1, 1}, {2, 2}}, "move 2 (2,2) from (3, 3): lands outside"},
        {"a route that ends short of the finish", {{1, 1}}, "the last move does not end on a C"},
        {"a start from standstill where no crash was possible",
         {{1, 1}, {-1, 1}},
         "move 2 (-1,1) from (3, 3): not reachable"},
        {"a route that goes on past a C",
         {{1, 1}, {1, 2}, {-1, -1}},
         "move 2 (1,2) from (3, 3): reaches a C before the last move"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = RouteProblems(track, c.moves);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << c.name << ": " << problems.front();
        } else {
            ASSERT_FALSE(problems.empty()) << c.name;
            EXPECT_EQ(problems.front().rfind(c.problem, 0), 0u)
                << c.name << ": " << problems.front();
        }
    }
}

}  // namespace
}  // namespace gridrace
