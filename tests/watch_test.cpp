// Watched runs. Through the binary: the frames that --frames writes, against a record of the
// rounds kept by the plain rules of literal_reference.hpp and of the exact search kept by a
// breadth-first walk of its own, and the run's results against the same run unwatched. In
// process: the user ending a watched run, and the trace's pace and marker.
#include "watch/watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver/program.hpp"
#include "literal_reference.hpp"
#include "platform/headless_mouse.hpp"
#include "platform/png/frame_files.hpp"
#include "png_support.hpp"
#include "screen_support.hpp"
#include "search_support.hpp"
#include "test_support.hpp"
#include "tracks.hpp"

namespace gridrace {
namespace {

namespace fs = std::filesystem;

using Cells = std::map<std::pair<int, int>, int>;  // cell -> the round or move count it came in

std::vector<std::string> TrackLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t end = bytes.find("\r\n", from);
        end = end == std::string::npos ? bytes.size() : end;
        lines.push_back(bytes.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// A search's record: when each cell was first reached, how many rounds or move counts there
// were, and whether a finish was reached (the search's rounds: expanded).
struct Record {
    Cells first;
    std::map<int, std::set<std::pair<int, int>>> crashed;  // the cells a crash stopped, by round
    int frames = 0;
    bool found = false;
    bool stopped = false;  // a run-time error stop ended the rounds, in round frames + 1
};

// The rounds by the plain rules: the round in which each cell was first reached, the start 0.
Record RecordRounds(const std::vector<std::string>& lines) {
    static constexpr Int16 dvxs[] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr Int16 dvys[] = {-1, 0, 1, -1, 1, -1, 0, 1};
    auto state = test::TrackState(lines);
    RaceState& s = *state;
    Cells first{{{s.start.row, s.start.col}, 0}};
    std::map<int, std::set<std::pair<int, int>>> crashed;
    auto note = [&](int round) {
        for (int r = 1; r <= s.rows; ++r) {
            for (int c = 1; c <= s.cols; ++c) {
                if (s.cells.At(r, c, "test").step != 0) {
                    first.emplace(std::make_pair(r, c), round);
                }
            }
        }
    };
    for (int round = 1;; ++round) {
        bool changed = false;
        try {
            for (s.curRow = 1; s.curRow <= s.rows; ++s.curRow) {
                for (s.curCol = 1; s.curCol <= s.cols; ++s.curCol) {
                    if (s.cells.At(s.curRow, s.curCol, "test").step == 0 ||
                        !literal::HasOpenNeighbour(s)) {
                        continue;
                    }
                    if (s.map.At(s.curRow, s.curCol, "test") == FinishChar) {
                        s.finish = GridPos{s.curRow, s.curCol};
                    }
                    for (int i = 0; i < 8; ++i) {
                        s.dvx = dvxs[i];
                        s.dvy = dvys[i];
                        const Cell before = s.cells.At(s.curRow, s.curCol, "test");
                        changed = literal::TryMove(s) || changed;
                        const Cell& after = s.cells.At(s.curRow, s.curCol, "test");
                        if ((before.vx != 0 || before.vy != 0) && after.vx == 0 && after.vy == 0) {
                            crashed[round].insert({s.curRow, s.curCol});
                        }
                    }
                }
            }
        } catch (const RunTimeError& e) {
            // The crash log full or the step limit: given up, in this round. Any other: a stop.
            const std::string site = e.Location();
            if (site != "TryMove (crash log index)" && site != "TryMove (step range)") {
                return {first, crashed, round - 1, false, true};
            }
            note(round);
            return {first, crashed, round, false};
        }
        note(round);
        if (s.map.At(s.finish.row, s.finish.col, "test") == FinishChar) {
            return {first, crashed, round, true};
        }
        if (!changed) {
            return {first, crashed, round, false};
        }
    }
}

// The exact search's layers, walked from the move rules: the fewest moves with which a state
// stands on each cell, up to the first count that lands on a "C"; the start 0. Every count that
// some state is first reached with (or that lands) is a frame.
Record RecordMoves(const std::vector<std::string>& lines) {
    const int rows = static_cast<int>(lines.size()), cols = static_cast<int>(lines[0].size());
    using State = std::tuple<int, int, int, int>;  // row, column, vx, vy
    int startRow = 0, startCol = 0;
    for (int r = 0; r < rows; ++r) {
        const auto c = lines[static_cast<std::size_t>(r)].rfind('S');
        if (c != std::string::npos) {
            startRow = r + 1;
            startCol = static_cast<int>(c) + 1;
        }
    }
    Cells first{{{startRow, startCol}, 0}};
    std::set<State> seen{{startRow, startCol, 0, 0}};
    std::vector<State> layer{{startRow, startCol, 0, 0}};
    Record record;
    for (int moves = 1; !layer.empty(); ++moves) {
        std::vector<State> next;
        bool landed = false;
        for (std::size_t i = 0; i < layer.size(); ++i) {  // a crash joins the layer it starts in
            const auto [r, c, vx, vy] = layer[i];
            for (int dvx = -1; dvx <= 1; ++dvx) {
                for (int dvy = -1; dvy <= 1; ++dvy) {
                    const int nvx = std::clamp(vx + dvx, -5, 5), nvy = std::clamp(vy + dvy, -5, 5);
                    const int tr = r + nvx, tc = c + nvy;
                    if ((dvx == 0 && dvy == 0) || nvx == 0 || nvy == 0 || tr < 1 || tc < 1 ||
                        tr >= rows || tc >= cols) {
                        continue;
                    }
                    const char at =
                        lines[static_cast<std::size_t>(tr - 1)][static_cast<std::size_t>(tc - 1)];
                    if (at == 'X') {
                        if ((vx != 0 || vy != 0) && seen.insert({r, c, 0, 0}).second) {
                            layer.emplace_back(r, c, 0, 0);
                        }
                        continue;
                    }
                    first.emplace(std::make_pair(tr, tc), moves);
                    if (at == 'C') {
                        landed = true;
                    } else if (seen.insert({tr, tc, nvx, nvy}).second) {
                        next.emplace_back(tr, tc, nvx, nvy);
                    }
                }
            }
        }
        if (landed || !next.empty()) {
            record.frames = moves;
        }
        if (landed) {
            record.found = true;
            break;
        }
        layer.swap(next);
    }
    record.first = std::move(first);
    return record;
}

// The map with the marks of frame `frame`: the cells of `first` before it in the colour of the
// earlier ones, those of it in the colour of new ones, the start in its own, and over them the
// cells that crashed in it. The marks of the search rounds or of the exact search's layers.
std::unique_ptr<Screen> FrameScreen(const Screen& map, int cellSize, const Record& record,
                                    int frame, bool layers) {
    auto screen = std::make_unique<Screen>(map);
    const int pitch = cellSize + 1;
    const auto crashed = record.crashed.find(frame);
    for (const auto& [cell, when] : record.first) {
        if (when > frame) {
            continue;
        }
        int colour = when == 0       ? StartMark
                     : when == frame ? (layers ? NewLayerMark : NewMark)
                                     : (layers ? EarlierLayerMark : EarlierMark);
        if (crashed != record.crashed.end() && crashed->second.contains(cell)) {
            colour = CrashedMark;
        }
        const int top = (cell.first - 1) * pitch + 2, left = (cell.second - 1) * pitch + 2;
        for (int y = top; y < std::min(top + pitch - 2, ScreenHeight); ++y) {
            for (int x = left; x < std::min(left + pitch - 2, ScreenWidth); ++x) {
                screen->pixels[y][x] = static_cast<std::uint8_t>(colour);
            }
        }
    }
    return screen;
}

// The first pixel that differs left of pixel column `right` (the map; the panel lies beyond).
std::string ScreenDifference(const Screen& got, const Screen& want, int right = ScreenWidth) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < right; ++x) {
            if (got.pixels[y][x] != want.pixels[y][x]) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(got.pixels[y][x]) + ", expected " +
                       std::to_string(want.pixels[y][x]);
            }
        }
    }
    return "";
}

struct WatchCase {
    std::string name;
    std::string track;
    bool shortest;
};

WatchCase Example(const char* name, bool shortest) {
    return {name, test::ReadFile(test::SourceDir() + "/examples/" + name + "/mapa11.txt"),
            shortest};
}

TEST(Watch, FramesMarkEachRoundAndMoveCountAndTheRunEndsAsUnwatched) {
    const WatchCase cases[] = {
        Example("twist", false),   // the search finds the route
        Example("corner", false),  // the search gives up: the exact search follows
        Example("loop", true),     // the exact search alone
        Example("pen", false),     // no route at all: the frames end with the exact search
        Example("edge", false),    // a run-time error stop in the search
        // The step limit gives the search up in the middle of a round, which is a frame too.
        {"a chain of 255 moves", test::ZigZagChain(test::ChainCells, 255).track, false},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& track = c.track;
        const std::vector<std::string> lines = TrackLines(track);
        const int cols = static_cast<int>(lines[0].size());
        const int cellSize = 480 / cols;
        const int right = cols * (cellSize + 1) + 1;  // the panel's first column
        const std::unique_ptr<Screen> map = test::MapScreen(lines);

        // What the frames must show of the map, in order.
        std::vector<std::unique_ptr<Screen>> want;
        want.push_back(std::make_unique<Screen>(*map));
        bool routeExists = false, stopped = false, gaveUp = false;
        if (!c.shortest) {
            const Record rounds = RecordRounds(lines);
            routeExists = rounds.found;
            stopped = rounds.stopped;
            for (int round = 1; round <= rounds.frames; ++round) {
                want.push_back(FrameScreen(*map, cellSize, rounds, round, false));
            }
            // A frame that says why the search gave up, its marks as they were.
            gaveUp = !routeExists && !stopped;
            if (gaveUp) {
                want.push_back(FrameScreen(*map, cellSize, rounds, rounds.frames, false));
            }
        }
        if (!routeExists && !stopped) {
            const Record moves = RecordMoves(lines);
            routeExists = moves.found;
            for (int count = 1; count <= moves.frames; ++count) {
                want.push_back(FrameScreen(*map, cellSize, moves, count, true));
            }
        }
        if (routeExists) {
            want.push_back(std::make_unique<Screen>(*map));
        }

        test::TempDir plain, watched;
        test::WriteFile(plain / "mapa11.txt", track);
        test::WriteFile(watched / "mapa11.txt", track);
        fs::create_directory(watched / "frames");
        std::vector<std::string> args{"--headless", "--screenshot", "screen.png"};
        if (c.shortest) {
            args.push_back("--shortest");
        }
        const test::ProcessResult unwatched = test::RunGridrace(args, plain.Path());
        args.insert(args.end(), {"--watch", "--frames", "frames"});
        const test::ProcessResult run = test::RunGridrace(args, watched.Path());

        EXPECT_EQ(run.exitCode, unwatched.exitCode);
        EXPECT_EQ(run.out, unwatched.out);
        EXPECT_EQ(test::FileExists(watched / "vystup.out"), routeExists);
        if (routeExists) {
            EXPECT_EQ(test::ReadFile(watched / "vystup.out"), test::ReadFile(plain / "vystup.out"));
        }
        EXPECT_TRUE(test::ReadFile(watched / "screen.png") == test::ReadFile(plain / "screen.png"));
        // The unwatched lines, one more line a frame, and one that tells of the rows below the
        // screen.
        const bool offScreen = static_cast<int>(lines.size()) * (cellSize + 1) > ScreenHeight - 1;
        const bool toldGiveUp = unwatched.err.find("gives up") != std::string::npos;
        EXPECT_NE(run.err.find(unwatched.err), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
                  std::count(unwatched.err.begin(), unwatched.err.end(), '\n') +
                      static_cast<long>(want.size()) + (offScreen ? 1 : 0))
            << run.err;
        EXPECT_EQ(toldGiveUp, gaveUp && routeExists);

        const std::vector<std::string> frames = test::DirectoryEntries(watched / "frames");
        ASSERT_EQ(frames.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", static_cast<int>(i) + 1);
            EXPECT_EQ(frames[i], name);
            const test::DecodedPng png = test::ReadPng(watched / "frames/" + frames[i]);
            ASSERT_EQ(png.error, "") << frames[i];
            EXPECT_EQ(ScreenDifference(*png.indices, *want[i], right), "") << frames[i];
        }
    }
}

#ifndef _WIN32
// Linux only: symbolic links. A frame is written beside its name and takes it once whole: a link
// planted at the name is replaced and what it points to is left alone, as is the part of a frame
// that a killed run left behind.
TEST(Watch, AFrameReplacesALinkAtItsNameAndLeavesOtherFilesAlone) {
    test::TempDir dir;
    test::WriteFile(dir / "target", "not a frame");
    fs::create_symlink("target", dir / "frame-0001.png");
    test::WriteFile(dir / ".frame-0002.png.part", "a frame in part");
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    std::vector<std::string> complaints;
    FrameFiles frames(kernel, dir.Path(),
                      [&](const std::string& line) { complaints.push_back(line); });
    EXPECT_TRUE(frames.ShowFrame("one"));
    EXPECT_TRUE(frames.ShowFrame("two"));
    EXPECT_EQ(complaints, std::vector<std::string>{});
    EXPECT_EQ(frames.Written(), 2);
    EXPECT_EQ(test::DirectoryEntries(dir.Path()),
              (std::vector<std::string>{".frame-0002.png.part", "frame-0001.png", "frame-0002.png",
                                        "target"}));
    EXPECT_FALSE(fs::is_symlink(dir / "frame-0001.png"));
    EXPECT_EQ(test::ReadPng(dir / "frame-0001.png").error, "");
    EXPECT_EQ(test::ReadPng(dir / "frame-0002.png").error, "");
    EXPECT_EQ(test::ReadFile(dir / "target"), "not a frame");
    EXPECT_EQ(test::ReadFile(dir / ".frame-0002.png.part"), "a frame in part");
}
#endif

// A view that a user looks at: ends the run at frame `endAt` (0: never), and notes every call.
class RecordingView final : public WatchView {
public:
    explicit RecordingView(int endAt) : endAt_(endAt) {}
    bool ShowFrame(std::string_view caption) override {
        captions.emplace_back(caption);
        return static_cast<int>(captions.size()) != endAt_;
    }
    void MarkTrace(const PixelRect& cell) override { calls.push_back(Describe("mark", cell)); }
    void ClearTraceMark() override { calls.emplace_back("clear"); }
    void AwaitTraceFrame() override { calls.emplace_back("await"); }
    void SetCaption(std::string_view caption) override {
        calls.push_back("caption " + std::string(caption));
    }

    std::vector<std::string> captions;
    std::vector<std::string> calls;

private:
    static std::string Describe(const char* what, const PixelRect& r) {
        return std::string(what) + " " + std::to_string(r.x0) + "," + std::to_string(r.y0) + "-" +
               std::to_string(r.x1) + "," + std::to_string(r.y1);
    }
    int endAt_;
};

// The five-line example track: start (2, 2), finish (4, 5), squares of 81 pixels.
const std::string kSmallTrack = test::DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

struct InProcessRun {
    test::TempDir dir;
    std::unique_ptr<RaceState> state = test::NewState();
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    test::Outcome outcome;
    TracedRoute traced = TracedRoute::Search;

    void Run(MouseDevice& mouse, WatchView& view, bool (*endAsked)() = nullptr) {
        test::WriteFile(dir / "mapa11.txt", kSmallTrack);
        test::ChangeDir cd(dir.Path());
        Platform platform{kernel, mouse, NoKeys(), &view, endAsked};
        outcome = test::Capture([&] { traced = RunProgram(*state, platform); });
    }
};

// The frame after which the platform tells that the user asked to end (a signal), and the
// frames it has told of so far.
int endAfterFrame = 0;
int framesAsked = 0;
bool EndAskedAfterFrame() {
    return ++framesAsked >= endAfterFrame;
}

TEST(Watch, EndedDuringTheSearchLeavesGraphicsAndCreatesNoRouteFile) {
    for (bool bySignal : {false, true}) {  // through the view, or the platform meanwhile
        for (int endAt : {1, 2}) {         // the map, the first round
            InProcessRun run;
            RecordingView view(bySignal ? 0 : endAt);
            ScriptedMouse mouse({});
            endAfterFrame = endAt;
            framesAsked = 0;
            run.Run(mouse, view, bySignal ? EndAskedAfterFrame : nullptr);
            ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
            EXPECT_EQ(run.traced, TracedRoute::None);
            EXPECT_EQ(view.captions.size(), static_cast<std::size_t>(endAt));
            EXPECT_FALSE(run.kernel.Active());
            EXPECT_FALSE(test::FileExists(run.dir / "vystup.out"));
            EXPECT_EQ(mouse.Reads(), 0u);
        }
    }
}

TEST(Watch, TheTraceIsMarkedWhereItStandsAndReadsOnceAFrameWhileStepping) {
    InProcessRun run;
    RecordingView view(0);
    // Left, middle (nothing), left: two steps back from the finish to the start; then the right.
    ScriptedMouse mouse({LeftButton, MiddleButton, LeftButton});
    run.Run(mouse, view);
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    EXPECT_EQ(run.traced, TracedRoute::Search);
    EXPECT_EQ(view.captions, (std::vector<std::string>{
                                 "the map: 5 rows, 6 columns, the start at 2,2",
                                 "round 1: 2 cells admitted, 3 in all",
                                 "back to the map; the trace begins at 4,5",
                             }));
    // Marked while the left button is held: the finish (4, 5) at the first read, (3, 3) after
    // its step, where the middle button takes the mark away; then (3, 3) again, and after the
    // pass the trace stands on the finish again until the right button. The read after the
    // route is written tells the view so.
    EXPECT_EQ(view.calls, (std::vector<std::string>{
                              "mark 325,244-405,324",
                              "mark 163,163-243,243",
                              "await",
                              "clear",
                              "mark 163,163-243,243",
                              "caption the route is traced and written; the right button ends",
                              "mark 325,244-405,324",
                              "await",
                              "clear",
                          }));
    EXPECT_EQ(test::ReadFile(run.dir / "vystup.out"), "1,1\r\n1,2\r\n");
}

}  // namespace
}  // namespace gridrace

namespace gridrace {
namespace {

std::vector<std::string> PanelTexts(const SearchWatch& watch) {
    std::vector<std::string> texts;
    for (const PanelLine& line : watch.LastPanel()) {
        texts.push_back(line.text);
    }
    return texts;
}

// The panel of each kind of frame: which search it shows, what the frame shows in words, and
// the legend of its marks; a give-up says why before the exact search's frames, which go on
// saying it; the map again has no panel.
TEST(Watch, ThePanelTellsWhatEachFrameShows) {
    const std::vector<std::string> lines = {"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};
    auto s = test::TrackState(lines);
    s->cellSize = 480 / 6;
    HeadlessAdapter adapter;
    GraphicsKernel kernel(&adapter);
    Int16 driver = DetectDriver, mode = 0;
    kernel.InitGraph(driver, mode, "");
    UnseenView view;
    SearchWatch watch(*s, kernel, view, nullptr);
    watch.MapDrawn();
    EXPECT_EQ(PanelTexts(watch)[0], "Watch");

    const GridPos admitted[] = {{3, 3}}, stopped[] = {{2, 2}, {3, 3}, {2, 4}};
    watch.RoundEnded(4, admitted, stopped);
    std::vector<std::string> round = PanelTexts(watch);
    ASSERT_GE(round.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(round.begin(), round.begin() + 4),
              (std::vector<std::string>{"search round 4", "1 cell reached this round",
                                        "3 crashed, back to a standstill", "2 cells reached in all"}));
    EXPECT_NE(std::find(round.begin(), round.end(), "crashed"), round.end()) << "the legend";

    watch.GaveUp("a whole round changes nothing");
    const std::string why =
        "the search gives up (a whole round changes nothing); the exact search looks for a route";
    EXPECT_EQ(PanelTexts(watch), (std::vector<std::string>{"Search given up", why, "",
                                                           "space pauses, + and - change the "
                                                           "speed, right button ends"}));

    const GridPos reached[] = {{3, 3}, {4, 5}};
    watch.MovesReached(2, reached);
    std::vector<std::string> layer = PanelTexts(watch);
    EXPECT_EQ(std::vector<std::string>(layer.begin(), layer.begin() + 3),
              (std::vector<std::string>{"exact search: 2 moves", "2 cells first reached with 2 moves",
                                        "3 cells reached in all"}));
    EXPECT_NE(std::find(layer.begin(), layer.end(), why), layer.end());
    EXPECT_NE(std::find(layer.begin(), layer.end(), "fewer moves"), layer.end()) << "the legend";

    watch.BackToMap();
    EXPECT_TRUE(watch.LastPanel().empty());
}

}  // namespace
}  // namespace gridrace
