// The search rounds and the drawing against their plain versions in literal_reference.hpp: the
// same track, run up to the end of the search by each, must end the same way (a finish
// expanded, the search given up and why, or the same stop at the same site, after the same
// number of rounds and expansions), in the same program state, byte for byte, on the same
// screen. The tracks: the real tracks, the examples, the fuzz seeds, and a few thousand made
// from a fixed seed to reach every way a search or a drawing can end.
#include "literal_reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/display.hpp"
#include "driver/program.hpp"
#include "map/map_loader.hpp"
#include "screen_support.hpp"
#include "search/search.hpp"
#include "search_support.hpp"
#include "test_support.hpp"
#include "tracks.hpp"

namespace gridrace {
namespace {

namespace fs = std::filesystem;

// One way of drawing the map and searching it.
struct Implementation {
    void (*drawMap)(RaceState&, GraphicsKernel&);
    SearchRounds (*search)(RaceState&);
};

constexpr Implementation kProgram{&DrawMap, &RunSearchRounds};
constexpr Implementation kLiteral{&literal::DrawMap, &literal::RunSearchRounds};

struct Input {
    std::string name;
    std::string track;  // the map file's bytes
    // When not empty: the map, put straight into the state instead of being read from `track`,
    // which can give it 101 rows or columns (the loader stops at more than 100).
    std::vector<std::string> grid{};
    bool graphicsFails = false;  // graphics start-up fails: the first pixel stops
    // The map is drawn. Of the generated tracks only a few are (a map is a quarter of a million
    // pixels for the literal drawing, and a tall one many more); the others go from the measured
    // map straight to the search.
    bool drawn = true;
};

// A run from the start of the program to the end of the search, as the main sequence makes it.
struct TrackRun {
    std::unique_ptr<RaceState> state = test::NewState();
    HeadlessAdapter adapter;
    std::unique_ptr<GraphicsKernel> kernel = std::make_unique<GraphicsKernel>(&adapter);
    std::string kind;    // how it ended, without the counts
    std::string ending;  // the same with them

    // A zero state and a kernel not yet started, made afresh where the last ones were: new ones
    // for every track would take most of the test's time under AddressSanitizer.
    void Restart(bool graphicsFails) {
        std::destroy_at(state.get());
        std::construct_at(state.get());
        std::destroy_at(kernel.get());
        std::construct_at(kernel.get(), graphicsFails ? nullptr : &adapter);
    }
};

// The lines as the map, rows and cols the line count and the longest line.
void PutGrid(RaceState& s, const std::vector<std::string>& grid) {
    for (std::size_t r = 0; r < grid.size(); ++r) {
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            s.map.At(static_cast<long>(r + 1), static_cast<long>(c + 1), "test") = grid[r][c];
        }
        s.cols = std::max(s.cols, static_cast<Int16>(grid[r].size()));
    }
    s.rows = static_cast<Int16>(grid.size());
    s.cellSize = static_cast<Int16>(ScreenSpan / s.cols);
}

// Both runs read the same bytes, so that the file variable in their states is the same too.
void RunTrack(TrackRun& run, const Input& in, MemoryFile& file, const Implementation& impl) {
    run.Restart(in.graphicsFails);
    RaceState& s = *run.state;
    const char* phase = "loading";
    try {
        s.crashNext = 1;
        run.kernel->InitGraph(s.graphDriver, s.graphMode, DriverDirectory);
        if (in.grid.empty()) {
            AssignMemory(s.textFile, file);
            Reset(s.textFile);
            LoadMap(s);
            MeasureMap(s);
        } else {
            PutGrid(s, in.grid);
        }
        FindStart(s);
        s.finish = s.start;
        phase = "drawing";
        if (in.drawn) {
            impl.drawMap(s, *run.kernel);
        }
        phase = "seeding";
        SeedStart(s);
        phase = "search";
        const SearchRounds rounds = impl.search(s);
        run.kind = std::string("search: ") + (rounds.end == SearchEnd::FinishExpanded
                                                  ? "a finish cell expanded"
                                                  : GiveUpReason(rounds.end));
        run.ending = run.kind + ", after " + std::to_string(rounds.rounds) + " rounds and " +
                     std::to_string(rounds.expansions) + " expansions";
        return;
    } catch (const RunTimeError& e) {
        run.kind = std::string(phase) + ": run-time error " + std::to_string(e.Code()) + " at " +
                   e.Location();
    } catch (const GraphicsNotInitialised&) {
        run.kind = std::string(phase) + ": graphics not initialised";
    }
    run.ending = run.kind;
}

// The first field of the state that differs, named; empty when the two are the same byte for
// byte.
std::string StateDifference(const RaceState& got, const RaceState& want) {
    if (std::memcmp(&got, &want, sizeof(RaceState)) == 0) {
        return "";
    }
    std::ostringstream out;
    auto scalar = [&](const char* name, long a, long b) {
        if (out.tellp() == 0 && a != b) {
            out << name << " is " << a << ", literally " << b;
        }
    };
    scalar("curRow", got.curRow, want.curRow);
    scalar("curCol", got.curCol, want.curCol);
    scalar("finish.row", got.finish.row, want.finish.row);
    scalar("finish.col", got.finish.col, want.finish.col);
    scalar("crashNext", got.crashNext, want.crashNext);
    scalar("dvx", got.dvx, want.dvx);
    scalar("dvy", got.dvy, want.dvy);
    scalar("nvx", got.nvx, want.nvx);
    scalar("nvy", got.nvy, want.nvy);
    scalar("colour", got.colour, want.colour);
    scalar("start.row", got.start.row, want.start.row);
    scalar("start.col", got.start.col, want.start.col);
    scalar("rows", got.rows, want.rows);
    scalar("cols", got.cols, want.cols);
    scalar("cellSize", got.cellSize, want.cellSize);
    scalar("nextRow", got.nextRow, want.nextRow);
    scalar("skipChar", got.skipChar, want.skipChar);
    scalar("graphDriver", got.graphDriver, want.graphDriver);
    scalar("graphMode", got.graphMode, want.graphMode);
    for (int r = 1; r <= GridLimit && out.tellp() == 0; ++r) {
        for (int c = 1; c <= GridLimit && out.tellp() == 0; ++c) {
            const Cell& a = got.cells.At(r, c, "test");
            const Cell& b = want.cells.At(r, c, "test");
            if (!test::Same(a, b)) {
                out << "cell (" << r << ", " << c << ") is " << test::Describe(a) << ", literally "
                    << test::Describe(b);
            } else if (got.map.At(r, c, "test") != want.map.At(r, c, "test")) {
                out << "map (" << r << ", " << c << ") differs";
            }
        }
    }
    for (int i = 1; i <= CrashLogCapacity && out.tellp() == 0; ++i) {
        const CrashEntry& a = got.crashLog.At(i, "test");
        const CrashEntry& b = want.crashLog.At(i, "test");
        if (a.vx != b.vx || a.vy != b.vy || a.row != b.row || a.col != b.col) {
            out << "crash log entry " << i << " is " << a.vx << "," << a.vy << "," << a.row << ","
                << a.col << ", literally " << b.vx << "," << b.vy << "," << b.row << "," << b.col;
        }
    }
    // Whatever else the state holds (the mouse registers, the file variable, fields to come).
    if (out.tellp() == 0) {
        const auto* a = reinterpret_cast<const unsigned char*>(&got);
        const auto* b = reinterpret_cast<const unsigned char*>(&want);
        std::size_t at = 0;
        while (a[at] == b[at]) {
            ++at;
        }
        out << "byte " << at << " of the state differs (not a cell, the crash log or the map)";
    }
    return out.str();
}

// The first difference of the two runs: how they ended, the state, the screen; empty when none.
std::string RunDifference(const TrackRun& got, const TrackRun& want) {
    if (got.ending != want.ending) {
        return "ended: " + got.ending + "; literally: " + want.ending;
    }
    const std::string state = StateDifference(*got.state, *want.state);
    if (!state.empty()) {
        return state;
    }
    if (got.kernel->Active() != want.kernel->Active() ||
        got.kernel->TakeChanged() != want.kernel->TakeChanged()) {
        return "the graphics kernel is not left as literally";
    }
    const Screen& a = got.kernel->GetScreen();
    const Screen& b = want.kernel->GetScreen();
    if (std::memcmp(&a, &b, sizeof(Screen)) == 0) {
        return "";
    }
    return std::string("screen: ") + test::SameScreen(a, b).message();
}

// The files of a folder, each as an input; `fuzzInput` strips the fuzz target's header byte and
// mouse script (header bit 7: graphics start-up fails; bits 0..6: the script's length).
void AddFolder(std::vector<Input>& inputs, const std::string& dir, bool fuzzInput) {
    for (const std::string& name : test::DirectoryEntries(dir)) {
        if (name == "README.md") {
            continue;
        }
        Input in{dir + "/" + name, test::ReadFile(dir + "/" + name)};
        if (fuzzInput) {
            if (in.track.empty()) {
                continue;
            }
            const auto header = static_cast<unsigned char>(in.track[0]);
            const std::size_t script = std::min<std::size_t>(header & 0x7F, in.track.size() - 1);
            in.graphicsFails = (header & 0x80) != 0;
            in.track = in.track.substr(1, in.track.size() - 1 - script);
        }
        inputs.push_back(in);
    }
}

// The same bytes are run once, from the folder read first.
void DropRepeats(std::vector<Input>& inputs) {
    std::set<std::pair<std::string, bool>> seen;
    std::erase_if(inputs, [&](const Input& in) {
        return !seen.insert({in.track, in.graphicsFails}).second;
    });
}

std::vector<Input> FileInputs() {
    std::vector<Input> inputs;
    AddFolder(inputs, test::RealTracksDir(), false);
    for (const std::string& example : test::DirectoryEntries(test::SourceDir() + "/examples")) {
        const std::string track = test::SourceDir() + "/examples/" + example + "/mapa11.txt";
        if (fs::exists(track)) {
            inputs.push_back(Input{track, test::ReadFile(track)});
        }
    }
    AddFolder(inputs, test::SourceDir() + "/fuzz/corpus", true);
    AddFolder(inputs, test::SourceDir() + "/fuzz/check-corpus", false);
    DropRepeats(inputs);
    return inputs;
}

constexpr int kGenerated = 3000;

// Track number `i` of the generated ones, the same on every run and on every platform (only the
// engine's raw numbers are used, never a distribution's).
Input GeneratedTrack(int i) {
    std::mt19937 engine(20261224u + static_cast<unsigned>(i));
    auto below = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
    auto oneIn = [&](int n) { return below(n) == 0; };
    Input in{"generated track " + std::to_string(i), ""};
    in.drawn = i % 47 == 3;
    in.graphicsFails = oneIn(50);

    std::vector<std::string> lines;
    const int kind = i % 40;
    const bool direct = kind == 3 && i % 120 == 3;
    if (kind == 0) {
        // A chain of single diagonal steps: 254 moves, and past them the step limit.
        const int cells = 250 + below(test::ChainCells - 249);
        in.track = test::ZigZagChain(cells, std::min(cells - 1, 245 + below(15))).track;
        return in;
    }
    if (kind == 1 && i % 120 == 1) {
        // An open field with wall posts at a pitch of 3 to 5: more than 1000 cells crash.
        const int pitch = 3 + below(3), size = 60 + below(41);
        lines.assign(static_cast<std::size_t>(size),
                     std::string(static_cast<std::size_t>(size), '.'));
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                if (r == 0 || c == 0 || r == size - 1 || c == size - 1 ||
                    (r % pitch == pitch - 1 && c % pitch == pitch - 1)) {
                    lines[r][c] = 'X';
                }
            }
        }
        lines[1][1] = 'S';
        lines[static_cast<std::size_t>(size - 3)][static_cast<std::size_t>(size - 3)] = 'C';
    } else if (kind == 2) {
        // One column: row 69 and later no longer fit the pixel arithmetic. Drawn once with more
        // than 68 rows, as every row drawn is 231,361 pixels.
        in.drawn = i == 2;
        const int rows = i == 2 ? 69 + below(32) : oneIn(2) ? 60 + below(41) : 1 + below(10);
        lines.assign(static_cast<std::size_t>(rows), "X");
        lines[static_cast<std::size_t>(below(rows))] = "S";
    } else {
        // Up to 100 x 100, mostly small: walls, open track of both kinds, other bytes, finish
        // cells, a start anywhere (the edges included) or none, short and long lines.
        const int limit = oneIn(8) ? 100 : oneIn(3) ? 30 : 12;
        int rows = 1 + below(limit), cols = 1 + below(limit);
        if (direct) {
            // 101 rows, columns or both.
            const int which = below(3);
            rows = which == 1 ? 90 + below(11) : GridLimit;
            cols = which == 0 ? 90 + below(11) : GridLimit;
        }
        const int wallsIn = 2 + below(6);
        const bool border = !oneIn(12);
        lines.assign(static_cast<std::size_t>(rows),
                     std::string(static_cast<std::size_t>(cols), '.'));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                char& here = lines[r][c];
                if ((border && (r == 0 || c == 0 || r == rows - 1 || c == cols - 1)) ||
                    oneIn(wallsIn)) {
                    here = 'X';
                } else if (oneIn(3)) {
                    here = ':';
                } else if (oneIn(60)) {
                    here = "\0 #x"[below(4)];
                }
            }
        }
        // A cell inside the border, or now and then anywhere.
        auto place = [&](char c) {
            const bool anywhere = oneIn(10) || rows < 3 || cols < 3;
            const int r = anywhere ? below(rows) : 1 + below(rows - 2);
            lines[r][anywhere ? below(cols) : 1 + below(cols - 2)] = c;
        };
        const int finishes = below(4) + (oneIn(3) ? below(8) : 0);
        for (int f = 0; f < finishes; ++f) {
            place('C');
        }
        if (!oneIn(30)) {
            place('S');
        }
        for (std::string& line : lines) {
            if (oneIn(25)) {
                line.resize(static_cast<std::size_t>(1 + below(cols)));
            } else if (oneIn(40) && !direct) {
                line += std::string(static_cast<std::size_t>(1 + below(3)), '.');
            }
        }
    }
    if (direct) {
        in.grid = lines;
        in.name += ", put straight into the state";
    }
    in.track = test::DosLines(lines);
    return in;
}

// The track's bytes as text: each line on its own, any byte but a printable one as \xNN.
std::string Printable(const std::string& track) {
    std::ostringstream out;
    for (std::size_t i = 0; i < track.size() && i < 20000; ++i) {
        const auto b = static_cast<unsigned char>(track[i]);
        if (b == '\n' || (b >= ' ' && b < 127 && b != '\\')) {
            out << track[i];
        } else if (b != '\r' || i + 1 >= track.size() || track[i + 1] != '\n') {
            static const char digits[] = "0123456789abcdef";
            out << "\\x" << digits[b >> 4] << digits[b & 15];
        }
    }
    return out.str();
}

// Runs the track both ways and expects the same; returns how the literal run ended.
std::string ExpectSameRuns(const Input& in, TrackRun& program, TrackRun& literal) {
    MemoryFile file{in.track};
    RunTrack(program, in, file, kProgram);
    RunTrack(literal, in, file, kLiteral);
    const std::string difference = RunDifference(program, literal);
    EXPECT_EQ(difference, "") << in.name << (in.graphicsFails ? ", graphics failing" : "")
                              << ", ended literally: " << literal.ending << "; the track:\n"
                              << Printable(in.track);
    return literal.kind;
}

TEST(LiteralReference, SearchAndDrawingEndAsTheLiteralRulesOnEveryTrack) {
    TrackRun program, literal;
    std::map<std::string, int> kinds;
    for (const Input& in : FileInputs()) {
        ++kinds[ExpectSameRuns(in, program, literal)];
    }
    for (int i = 0; i < kGenerated && !HasFailure(); ++i) {
        ++kinds[ExpectSameRuns(GeneratedTrack(i), program, literal)];
    }
    // Every way a search or a drawing can end has come up.
    const std::set<std::string> wanted = {
        "search: a finish cell expanded",
        "search: a whole round changes nothing",
        "search: the crash log is full",
        "search: a chain of its moves grows past 254",
        "search: run-time error 201 at HasOpenNeighbour (neighbour cell index)",
        "seeding: run-time error 201 at main program (start cell index)",
        "drawing: run-time error 215 at DrawCell (pixel row)",
        "drawing: graphics not initialised",
    };
    std::ostringstream seen;
    for (const auto& [kind, count] : kinds) {
        seen << "\n  " << count << " x " << kind;
    }
    for (const std::string& kind : wanted) {
        EXPECT_TRUE(kinds.count(kind) != 0)
            << "no track ended with " << kind << "; seen:" << seen.str();
    }
}

// DrawCell on its own, at the edges of the screen and of the 16-bit arithmetic.
TEST(LiteralReference, DrawCellPaintsAsPixelByPixel) {
    struct Case {
        Int16 x, y, cellSize, colour;
        bool graphics;
    };
    const Case cases[] = {
        {1, 1, 480, 15, true},  {3, 7, 4, 14, true},     {128, 96, 4, 6, true},
        {1, 2, 479, 1, true},   {68, 1, 480, 2, true},   {69, 1, 480, 2, true},
        {1, 69, 480, 2, true},  {1, 2, 32000, 2, true},  {16383, 16383, 1, 4, true},
        {16384, 1, 1, 4, true}, {1, 16384, 1, 4, true},  {32767, 1, 0, 4, true},
        {32767, 1, 1, 4, true}, {1, 32767, 0, 4, true},  {0, 0, 4, 1, true},
        {-3, 5, 4, 1, true},    {5, -32768, 4, 1, true}, {-32768, 5, 4, 1, true},
        {0, 3, 4, 1, true},     {-100, 1, 480, 1, true}, {3, 3, 0, 4, true},
        {3, 3, -1, 4, true},    {3, 3, 4, -1, true},     {3, 3, 4, 16, true},
        {3, 3, 4, 255, true},   {3, 3, 4, 4, false},     {3, 3, -1, 4, false},
        {3, 3, 4, -1, false},   {69, 1, 480, 2, false},
    };
    for (const Case& c : cases) {
        std::string endings[2];
        std::unique_ptr<GraphicsKernel> kernels[2];
        HeadlessAdapter adapter;
        for (int k = 0; k < 2; ++k) {
            auto state = test::NewState();
            state->cellSize = c.cellSize;
            kernels[k] = std::make_unique<GraphicsKernel>(c.graphics ? &adapter : nullptr);
            kernels[k]->InitGraph(state->graphDriver, state->graphMode, DriverDirectory);
            if (c.graphics) {
                // A picture to paint over, so that a square of colour 0 shows too.
                kernels[k]->FillRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, 9);
                kernels[k]->TakeChanged();
            }
            const auto draw = k == 0 ? &DrawCell : &literal::DrawCell;
            const test::Outcome outcome =
                test::Capture([&] { draw(*state, *kernels[k], c.x, c.y, c.colour); });
            endings[k] = outcome.halted ? outcome.output : "drawn";
        }
        const std::string which = "DrawCell(" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                                  ", " + std::to_string(c.colour) + ") of size " +
                                  std::to_string(c.cellSize) +
                                  (c.graphics ? "" : " without graphics");
        EXPECT_EQ(endings[0], endings[1]) << which;
        EXPECT_EQ(kernels[0]->TakeChanged(), kernels[1]->TakeChanged()) << which;
        EXPECT_TRUE(test::SameScreen(kernels[0]->GetScreen(), kernels[1]->GetScreen())) << which;
    }
}

}  // namespace
}  // namespace gridrace
