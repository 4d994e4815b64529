// Driving the car yourself: keys and clicks, the markers on the screen, undo, the ghost, the finish
// and the route file, in process on the in-memory screen and through the binary with a script.
#include "drive/drive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "driver/program.hpp"
#include "png_support.hpp"
#include "screen_support.hpp"
#include "search_support.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

using Grid = std::vector<std::string>;

// What the user does: a key, a click of the left button at a screen pixel, or a press of it
// that is still held at the next read.
struct Input {
    enum Kind { Key, Click, Hold, Right } kind;
    Word key;
    int x, y;
};
Input KeyIn(Word key) {
    return Input{Input::Key, key, 0, 0};
}

// The mouse and the keyboard of a script of inputs. A click is one read with the left button
// alone and one with nothing, a hold one read with the left button; a key is read while the
// mouse reports nothing. When the inputs are used up, one read with nothing and then the right
// button. The screen is kept as it is before each input and at the end.
class ScriptedInput final : public MouseDevice, public KeyboardDevice {
public:
    ScriptedInput(const GraphicsKernel& kernel, std::vector<Input> inputs)
        : kernel_(kernel), inputs_(std::move(inputs)) {}

    MouseReading Read() override {
        if (released_) {
            released_ = false;
            return MouseReading{0, 0, 0};
        }
        if (next_ < inputs_.size() && inputs_[next_].kind == Input::Right) {
            Keep();
            ++next_;
            return MouseReading{RightButton, 0, 0};
        }
        if (next_ < inputs_.size() && inputs_[next_].kind != Input::Key) {
            Keep();
            const Input& in = inputs_[next_++];
            released_ = in.kind == Input::Click;
            return MouseReading{LeftButton, static_cast<Word>(in.x), static_cast<Word>(in.y)};
        }
        if (next_ < inputs_.size()) {
            return MouseReading{0, 0, 0};
        }
        if (!ended_) {
            ended_ = true;
            Keep();
            return MouseReading{0, 0, 0};
        }
        return MouseReading{RightButton, 0, 0};
    }
    bool KeyWaiting() override {
        return next_ < inputs_.size() && inputs_[next_].kind == Input::Key;
    }
    Word ReadKey() override {
        if (!KeyWaiting()) {
            return 0;
        }
        Keep();
        return inputs_[next_++].key;
    }

    // The screen before input i; Screens().back() is the one at the end.
    const Screen& Before(std::size_t i) const { return *screens_.at(i); }
    const Screen& AtEnd() const { return *screens_.back(); }

private:
    void Keep() { screens_.push_back(std::make_unique<Screen>(kernel_.GetScreen())); }

    const GraphicsKernel& kernel_;
    std::vector<Input> inputs_;
    std::size_t next_ = 0;
    bool released_ = false;
    bool ended_ = false;
    std::vector<std::unique_ptr<Screen>> screens_;
};

// The square pitch of a drive on `track`: the whole track and the panel on the screen.
int PitchOf(const Grid& track) {
    return FitCellSize(static_cast<Int16>(track.size()), static_cast<Int16>(track.front().size())) +
           1;
}

// The colour that most pixels of a cell's mark show (lines from centre to centre cross it), and
// the top-left corner of the cell's square, outside the mark.
int MarkOf(const Screen& screen, int cellSize, int row, int col) {
    const int pitch = cellSize + 1;
    const int n = pitch, size = std::max(std::min(3, n), n - 2 * std::max(1, n / 4));
    const int left = (col - 1) * pitch + 1 + (n - size) / 2, top = (row - 1) * pitch + 1 + (n - size) / 2;
    int counts[16] = {};
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            ++counts[screen.pixels[y][x]];
        }
    }
    return static_cast<int>(std::max_element(std::begin(counts), std::end(counts)) - counts);
}
int CornerOf(const Screen& screen, int cellSize, int row, int col) {
    const int pitch = cellSize + 1;
    return screen.pixels[(row - 1) * pitch + 1][(col - 1) * pitch + 1];
}
// A click at the bottom-right corner of the cell's square (a click counts anywhere in it).
Input Click(const Grid& track, int row, int col, Input::Kind kind = Input::Click) {
    const int pitch = PitchOf(track);
    return Input{kind, 0, col * pitch, row * pitch};
}

// The whole program with --drive on `track`, in process.
struct DriveRun {
    test::TempDir dir;
    std::unique_ptr<RaceState> state = test::NewState();
    HeadlessAdapter adapter;
    GraphicsKernel kernel{&adapter};
    std::unique_ptr<ScriptedInput> input;
    std::vector<std::string> statuses, notices;
    test::Outcome outcome;

    DriveRun(const Grid& track, std::vector<Input> inputs) {
        test::WriteFile(dir / "mapa11.txt", test::DosLines(track));
        input = std::make_unique<ScriptedInput>(kernel, std::move(inputs));
        Platform platform{kernel, *input, *input};
        ProgramOptions options;
        options.drive = true;
        options.status = [this](const std::string& line) { statuses.push_back(line); };
        options.notice = [this](const std::string& line) { notices.push_back(line); };
        test::ChangeDir cd(dir.Path());
        outcome = test::Capture([&] { RunProgram(*state, platform, options); });
    }
    std::string Route() const { return test::ReadFile(dir / "vystup.out"); }
    int Middle(const Screen& screen, int row, int col) const {
        return MarkOf(screen, state->cellSize, row, col);
    }
    // The pixel at the centre of a cell's square: where the ghost shows on a marked cell.
    int Centre(const Screen& screen, int row, int col) const {
        const PixelPoint p = CentreOf(*state, GridPos{static_cast<Int16>(row), static_cast<Int16>(col)});
        return screen.pixels[p.y][p.x];
    }
    // The first pixel column of the panel.
    int Right() const { return PanelArea(*state).x0; }
    int Corner(const Screen& screen, int row, int col) const {
        return CornerOf(screen, state->cellSize, row, col);
    }
};

// The marker colours: the car, a move candidate, a crash candidate, a cell landed on, the ghost.
constexpr int kCar = DriveCarColour, kMove = DriveMoveColour, kCrash = DriveCrashColour,
              kLanded = DriveRouteColour, kGhost = DriveGhostColour;
constexpr int kBlue = 1, kGreen = 2, kWhite = 15;

// Start (3, 2), finish cells in column 7, walls from column 8 on; moves land on rows 1..5 and
// columns 1..8. From the
// standstill on the start only two diagonal steps move: to (2, 3) and (4, 3) (the other two hit
// the border, which from a standstill is no crash). Key 9 takes the car to (2, 3) moving
// (-1, 1); from there the one outcome is a crash into (1, 5) (key 6: moving (-1, 2)), so 5 and a
// click on the car crash. Standing on (2, 3), 3 moves to (3, 4) moving (1, 1); then 6 moves to
// (4, 6) moving (1, 2) and 4 to the finish (5, 7) moving (1, 1).
const Grid kRoom = {"XXXXXXXXX", "X.....CXX", "XS....CXX", "X.....CXX", "X.....CXX", "XXXXXXXXX"};
const std::vector<Word> kRoomDrive = {'9', '5', '3', '6', '4'};

TEST(Drive, TheKeypadsDigitsAccelerateAsTheyLieRoundFive) {
    for (Word digit = '1'; digit <= '9'; ++digit) {
        const int index = digit - '1';
        const int dvx = 1 - index / 3, dvy = index % 3 - 1;  // 7 8 9 on top, 1 2 3 below
        const DriveCommand c = CommandOfKey(digit);
        if (digit == '5') {
            EXPECT_EQ(c.action, DriveAction::Crash);
        } else {
            ASSERT_EQ(c.action, DriveAction::Accelerate) << char(digit);
            EXPECT_EQ(TrialOrder[c.trial].dvx, dvx) << char(digit);
            EXPECT_EQ(TrialOrder[c.trial].dvy, dvy) << char(digit);
        }
        EXPECT_EQ(KeyOf(c), digit);
    }
    EXPECT_EQ(CommandOfKey(KeyBackspace).action, DriveAction::Undo);
    EXPECT_EQ(CommandOfKey('u').action, DriveAction::Undo);
    EXPECT_EQ(CommandOfKey('g').action, DriveAction::Ghost);
    EXPECT_EQ(CommandOfKey('r').action, DriveAction::Restart);
    for (Word other : {Word{'0'}, Word{' '}, Word{'q'}, Word{KeyReturn}, Word{0}}) {
        EXPECT_EQ(CommandOfKey(other).action, DriveAction::Nothing) << other;
    }
}

// The car, the candidates and the cells landed on are marked in the middle of their squares,
// the edge of the square keeping the cell's colour; each undo brings back every pixel of the
// screen before the step it undoes, and the ghost toggled off every pixel before it.
TEST(Drive, MarksUndoAndTheGhostRestoreEveryPixel) {
    DriveRun run(kRoom, {KeyIn('g'), KeyIn('g'), KeyIn('9'), KeyIn('5'), KeyIn('3'), KeyIn('7'),
                         KeyIn('u'), KeyIn('u'), KeyIn(KeyBackspace), KeyIn('u')});
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    const ScriptedInput& in = *run.input;
    // At the start: the car on the start, the two moves; nothing at the walls.
    const Screen& start = in.Before(0);
    EXPECT_EQ(run.Middle(start, 3, 2), kCar);
    EXPECT_EQ(run.Corner(start, 3, 2), kWhite);
    EXPECT_EQ(run.Middle(start, 2, 3), kMove);
    EXPECT_EQ(run.Middle(start, 4, 3), kMove);
    EXPECT_EQ(run.Corner(start, 4, 3), kBlue);
    EXPECT_EQ(run.Middle(start, 2, 1), kGreen);
    EXPECT_EQ(run.Middle(start, 4, 1), kGreen);
    // The ghost: a dot on every cell of the exact route after the start, over the markers.
    const std::optional<ExactRoute> exact = FindExactRoute(*run.state);
    ASSERT_TRUE(exact);
    for (std::size_t i = 1; i < exact->cells.size(); ++i) {
        EXPECT_EQ(run.Centre(in.Before(1), exact->cells[i].row, exact->cells[i].col), kGhost);
    }
    EXPECT_TRUE(test::SameScreen(in.Before(2), start));
    // After 9: the car on (2, 3), the crash it can make marked on the wall it would hit.
    const Screen& moved = in.Before(3);
    EXPECT_EQ(run.Middle(moved, 2, 3), kCar);
    EXPECT_EQ(run.Middle(moved, 1, 5), kCrash);
    EXPECT_EQ(run.Corner(moved, 1, 5), kGreen);
    EXPECT_EQ(run.Middle(moved, 3, 2), kWhite) << "the start is no candidate now";
    // After 5, standing on (2, 3): back to the start or on to (3, 4). After 3: (2, 3) landed on.
    EXPECT_EQ(run.Middle(in.Before(4), 3, 2), kMove);
    EXPECT_EQ(run.Middle(in.Before(4), 3, 4), kMove);
    const Screen& on = in.Before(5);
    EXPECT_EQ(run.Middle(on, 2, 3), kLanded);
    EXPECT_EQ(run.Middle(on, 3, 4), kCar);
    for (auto [row, col] : {std::pair{4, 6}, {5, 6}, {5, 5}}) {
        EXPECT_EQ(run.Middle(on, row, col), kMove) << row << ", " << col;
    }
    // 7 has no outcome there: nothing changes. Then the undos, one step each, and one more at
    // the start that does nothing.
    EXPECT_TRUE(test::SameScreen(in.Before(6), on));
    EXPECT_TRUE(test::SameScreen(in.Before(7), in.Before(4)));
    EXPECT_TRUE(test::SameScreen(in.Before(8), in.Before(3)));
    EXPECT_TRUE(test::SameScreen(in.Before(9), start));
    EXPECT_TRUE(test::SameScreen(in.AtEnd(), start));
    EXPECT_EQ(run.statuses,
              (std::vector<std::string>{"driving: 0 moves, 0 crashes", "driving: 1 move, 0 crashes",
                                        "driving: 1 move, 1 crash", "driving: 2 moves, 1 crash",
                                        "driving: 1 move, 1 crash", "driving: 1 move, 0 crashes",
                                        "driving: 0 moves, 0 crashes"}));
    EXPECT_EQ(run.Route(), "") << "no finish, no route";
    EXPECT_TRUE(run.notices.empty());
}

// Landing on a "C" writes the moves (a crash is no line), closes the file and leaves the map as
// a trace of that route leaves it: the reached cells red. An undo takes the finishing move back
// and the route file is written again at the next finish. The ghost goes on and off over that.
TEST(Drive, TheFinishWritesTheRouteAndPaintsItRed) {
    std::vector<Input> inputs;
    for (Word key : kRoomDrive) {
        inputs.push_back(KeyIn(key));
    }
    inputs.insert(inputs.end(), {KeyIn('u'), Click(kRoom, 5, 7), KeyIn('g'), KeyIn('g')});
    DriveRun run(kRoom, inputs);
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    EXPECT_EQ(run.Route(), "-1,1\r\n1,1\r\n1,2\r\n1,1\r\n");
    EXPECT_EQ(run.state->textFile.mode, FileMode::Closed);
    auto red = test::MapScreen(kRoom, run.state->cellSize);
    for (auto [row, col] : {std::pair{2, 3}, {3, 4}, {4, 6}, {5, 7}}) {
        test::PaintSquare(*red, run.state->cellSize, row, col, kLanded);
    }
    const ScriptedInput& in = *run.input;
    EXPECT_TRUE(test::SameScreen(in.Before(5), *red, run.Right()));
    // The undo takes the finishing move back: the screen before it, panel and all; the click
    // on the finish makes it again.
    EXPECT_TRUE(test::SameScreen(in.Before(6), in.Before(4)));
    EXPECT_TRUE(test::SameScreen(in.Before(7), *red, run.Right()));
    const std::optional<ExactRoute> exact = FindExactRoute(*run.state);
    ASSERT_TRUE(exact);
    EXPECT_EQ(run.Centre(in.Before(8), exact->cells.back().row, exact->cells.back().col), kGhost);
    EXPECT_TRUE(test::SameScreen(in.AtEnd(), *red, run.Right()));
    EXPECT_EQ(run.statuses.back(), "finished in 4 moves (1 crash); the exact route takes " +
                                       std::to_string(exact->moves.size()));
    EXPECT_EQ(run.statuses.size(), kRoomDrive.size() + 3);
    EXPECT_EQ(run.statuses[run.statuses.size() - 2], "driving: 3 moves, 1 crash");
}

// A click picks the cell under the pointer, anywhere in its square: a move candidate's cell
// moves there, the car's own cell crashes when a crash is possible, and so does the wall that a
// crash would hit; any other cell, a pixel off the map, a second click from the car standing,
// and a button held from one read to the next do nothing.
TEST(Drive, AClickPicksTheCellUnderThePointer) {
    DriveRun run(kRoom,
                 {Click(kRoom, 5, 5), Input{Input::Click, 0, 0, 0}, Click(kRoom, 2, 3, Input::Hold),
                  Click(kRoom, 2, 3), Click(kRoom, 2, 3), Click(kRoom, 2, 3), Click(kRoom, 3, 4),
                  KeyIn('u'), KeyIn('u'), Click(kRoom, 1, 5)});
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    EXPECT_EQ(run.statuses,
              (std::vector<std::string>{"driving: 0 moves, 0 crashes", "driving: 1 move, 0 crashes",
                                        "driving: 1 move, 1 crash", "driving: 2 moves, 1 crash",
                                        "driving: 1 move, 1 crash", "driving: 1 move, 0 crashes",
                                        "driving: 1 move, 1 crash"}));
    EXPECT_EQ(run.Middle(run.input->AtEnd(), 2, 3), kCar);
}

// The right button ends the drive once it has been seen up: held as the drive begins, it does
// nothing.
TEST(Drive, ARightButtonHeldAtTheStartEndsNothing) {
    DriveRun run(kRoom, {Input{Input::Right, 0, 0, 0}, KeyIn('9')});
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    EXPECT_EQ(run.statuses.back(), "driving: 1 move, 0 crashes");
}

// r drives again from the start: the screen as it began, panel and all, and the route file
// emptied again after a finish.
TEST(Drive, RStartsAgainFromTheStart) {
    std::vector<Input> inputs;
    for (Word key : kRoomDrive) {
        inputs.push_back(KeyIn(key));
    }
    inputs.push_back(KeyIn('r'));
    DriveRun run(kRoom, inputs);
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    EXPECT_TRUE(test::SameScreen(run.input->AtEnd(), run.input->Before(0)));
    EXPECT_EQ(run.Route(), "");
    EXPECT_EQ(run.statuses.back(), "driving: 0 moves, 0 crashes");
}

// What the panel tells: the figures and keys while driving, the result at the finish.
TEST(Drive, ThePanelTellsTheFiguresAndAtTheFinishTheResult) {
    const std::unique_ptr<RaceState> s = test::TrackState(kRoom);
    const std::optional<ExactRoute> exact = FindExactRoute(*s);
    ASSERT_TRUE(exact);
    DriveModel drive(*s);
    auto texts = [&] {
        std::vector<std::string> out;
        for (const PanelLine& line : DrivePanel(DrivePanelFacts{drive, &*exact, ""})) {
            out.push_back(line.text);
        }
        return out;
    };
    const std::string par = "par      " + std::to_string(exact->moves.size());
    std::vector<std::string> start = texts();
    ASSERT_GE(start.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(start.begin(), start.begin() + 5),
              (std::vector<std::string>{"Drive", "moves    0", "crashes  0", "velocity 0,0", par}));
    for (Word key : {Word{'9'}, Word{'5'}, Word{'3'}}) {
        ASSERT_TRUE(drive.Apply(CommandOfKey(key)));
    }
    std::vector<std::string> moved = texts();
    EXPECT_EQ(std::vector<std::string>(moved.begin(), moved.begin() + 5),
              (std::vector<std::string>{"Drive", "moves    2", "crashes  1", "velocity 1,1", par}));
    for (Word key : {Word{'6'}, Word{'4'}}) {
        ASSERT_TRUE(drive.Apply(CommandOfKey(key)));
    }
    std::vector<std::string> finished = texts();
    EXPECT_EQ(std::vector<std::string>(finished.begin(), finished.begin() + 4),
              (std::vector<std::string>{"Finished", "4 moves", "1 crash",
                                        "exact route: " + std::to_string(exact->moves.size()) +
                                            " moves"}));
    EXPECT_NE(std::find(finished.begin(), finished.end(), "r drives again"), finished.end());
}

// On a track taller than it is wide the whole track is on the screen, the start, the car and
// the finish at the bottom among it, with the panel beside it.
TEST(Drive, ATallTrackIsOnTheScreenWhole) {
    Grid tall(100, "X........X");
    tall.front() = tall.back() = std::string(10, 'X');
    tall[96] = "X.S....CCX";
    DriveRun run(tall, {});
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    const Screen& screen = run.input->AtEnd();
    const Square start = SquareOf(*run.state, 3, 97), finish = SquareOf(*run.state, 8, 97);
    ASSERT_LT(finish.top + finish.size, ScreenHeight);
    const int edge = start.size - 1;  // the squares' last pixel row and column: no mark there
    EXPECT_EQ(screen.pixels[start.top + edge][start.left + edge], kWhite);
    EXPECT_EQ(run.Middle(screen, 97, 3), kCar);
    EXPECT_EQ(screen.pixels[finish.top + edge][finish.left + edge], 6) << "the finish, brown";
    EXPECT_GE(ScreenWidth - run.Right(), PanelMinWidth);
}

// On a track of 100 rows and columns a square is 4 pixels: the mark covers 3 x 3 of them.
TEST(Drive, MarksOfTheSmallestSquaresCoverThreePixels) {
    Grid field(100, "X" + std::string(98, '.') + "X");
    field.front() = field.back() = std::string(100, 'X');
    field[49][49] = 'S';
    DriveRun run(field, {});
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    ASSERT_EQ(run.state->cellSize, 3);
    const Screen& screen = run.input->AtEnd();
    for (auto [row, col] : {std::pair{49, 49}, {49, 51}, {51, 49}, {51, 51}}) {
        const int left = (col - 1) * 4 + 1, top = (row - 1) * 4 + 1;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inside = x <= 2 && y <= 2;
                EXPECT_EQ(screen.pixels[top + y][left + x], inside ? kMove : kBlue)
                    << row << ", " << col << " pixel " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(run.Middle(screen, 50, 50), kCar);
    EXPECT_EQ(run.notices, std::vector<std::string>{});
}

TEST(Drive, WithoutARouteTheDriveGoesOnAndTheGhostSaysSo) {
    Grid noFinish = kRoom;
    for (std::string& line : noFinish) {
        std::replace(line.begin(), line.end(), 'C', '.');
    }
    DriveRun run(noFinish, {KeyIn('g'), KeyIn('3')});
    ASSERT_FALSE(run.outcome.halted) << run.outcome.output;
    EXPECT_EQ(run.notices,
              std::vector<std::string>{"no exact route to show: the finish cannot be reached"});
    EXPECT_EQ(run.statuses.back(), "driving: 1 move, 0 crashes");
    EXPECT_TRUE(test::SameScreen(run.input->Before(1), run.input->Before(0), run.Right()));
}

// A track without a start stops as a normal run does, and the route file is not created.
TEST(Drive, ATrackWithoutAStartStopsAsAlways) {
    Grid noStart = kRoom;
    noStart[2][1] = '.';
    DriveRun run(noStart, {KeyIn('3')});
    EXPECT_TRUE(run.outcome.halted);
    EXPECT_EQ(run.outcome.exitCode, 201);
    EXPECT_EQ(run.outcome.location, "main program (start cell index)");
    EXPECT_FALSE(test::FileExists(run.dir / "vystup.out"));
}

// The moves of a route file as the steps of a moves script: each move's acceleration from the
// one before, and a crash first where none fits (the car then starts from a standstill). At the
// speed limit the acceleration that keeps the velocity pushes against the limit.
//
// Only the route file's bytes count: where a route crashes and then moves as it could have
// without the crash, the script does not crash, and the file is the same.
std::string ScriptOf(const std::string& routeFile) {
    std::string script;
    int vx = 0, vy = 0;
    std::size_t at = 0;
    while (at < routeFile.size()) {
        const std::size_t comma = routeFile.find(',', at), end = routeFile.find("\r\n", at);
        const int mx = std::stoi(routeFile.substr(at, comma - at));
        const int my = std::stoi(routeFile.substr(comma + 1, end - comma - 1));
        at = end + 2;
        int ax = mx - vx, ay = my - vy;
        if (ax == 0 && ay == 0 && std::abs(mx) == MaxSpeed) {
            ax = mx / MaxSpeed;
        } else if (ax == 0 && ay == 0 && std::abs(my) == MaxSpeed) {
            ay = my / MaxSpeed;
        } else if (std::abs(ax) > 1 || std::abs(ay) > 1 || (ax == 0 && ay == 0)) {
            script += "crash\n";
            ax = mx;
            ay = my;
        }
        script += std::to_string(ax) + "," + std::to_string(ay) + "\n";
        vx = mx;
        vy = my;
    }
    return script;
}

// Driven with the exact route's own accelerations, the drive leaves the route file that
// --shortest --fit leaves, byte for byte, and its map pixel for pixel (the panel aside), on
// every example and real track with a route.
TEST(Drive, TheExactRoutesStepsGiveWhatTheShortestRouteLeaves) {
    std::vector<std::filesystem::path> tracks;
    for (const auto& entry : std::filesystem::directory_iterator(test::SourceDir() + "/examples")) {
        if (entry.is_directory()) {
            tracks.push_back(entry.path() / "mapa11.txt");
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(test::RealTracksDir())) {
        if (entry.path().extension() == ".txt" && entry.path().filename() != "README.md") {
            tracks.push_back(entry.path());
        }
    }
    std::sort(tracks.begin(), tracks.end());
    int driven = 0;
    for (const auto& track : tracks) {
        test::TempDir dir;
        std::filesystem::copy_file(track, dir / "mapa11.txt");
        test::ProcessResult shortest = test::RunGridrace(
            {"--shortest", "--fit", "--headless", "--screenshot", "shortest.png"}, dir.Path());
        if (shortest.exitCode != 0) {
            continue;
        }
        const std::string route = test::ReadFile(dir / "vystup.out");
        test::WriteFile(dir / "steps", ScriptOf(route));
        std::filesystem::remove(dir / "vystup.out");
        test::ProcessResult drive = test::RunGridrace(
            {"--drive", "--headless", "--moves", "steps", "--screenshot", "drive.png"}, dir.Path());
        ++driven;
        EXPECT_EQ(drive.exitCode, 0) << track << drive.err;
        EXPECT_EQ(drive.out, "") << track;
        EXPECT_EQ(test::ReadFile(dir / "vystup.out"), route) << track;
        const test::DecodedPng drivePng = test::ReadPng(dir / "drive.png");
        const test::DecodedPng shortestPng = test::ReadPng(dir / "shortest.png");
        ASSERT_EQ(drivePng.error + shortestPng.error, "") << track;
        const std::string bytes = test::ReadFile(track.string());
        RaceState geometry{};
        geometry.rows = static_cast<Int16>(std::count(bytes.begin(), bytes.end(), '\n'));
        geometry.cols = static_cast<Int16>(bytes.find_first_of("\r\n"));
        geometry.cellSize = FitCellSize(geometry.rows, geometry.cols);
        EXPECT_TRUE(test::SameScreen(*drivePng.indices, *shortestPng.indices,
                                     PanelArea(geometry).x0))
            << track;
        const std::size_t moves = std::count(route.begin(), route.end(), '\n');
        const std::string last = "the exact route takes " + std::to_string(moves) + "\n";
        EXPECT_TRUE(drive.err.ends_with(last)) << track << drive.err.substr(drive.err.size() - 80);
    }
    EXPECT_GE(driven, 7);
}

// A drive whose steps run out before the finish ends as by the right button: the route file
// created empty (an earlier one emptied), exit code 0. Crashes and undos on the way.
TEST(Drive, AScriptThatStopsShortLeavesAnEmptyRouteFile) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", test::DosLines(kRoom));
    test::WriteFile(dir / "vystup.out", "1,1\r\n");
    test::WriteFile(dir / "steps", "-1,1\r\n\r\ncrash\r\n1,1\r\nundo\r\nundo\r\n0,1\n");
    test::ProcessResult r =
        test::RunGridrace({"--drive", "--headless", "--moves", "steps"}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "");
    EXPECT_EQ(r.err,
              "gridrace: driving: 0 moves, 0 crashes\n"
              "gridrace: driving: 1 move, 0 crashes\n"
              "gridrace: driving: 1 move, 1 crash\n"
              "gridrace: driving: 2 moves, 1 crash\n"
              "gridrace: driving: 1 move, 1 crash\n"
              "gridrace: driving: 1 move, 0 crashes\n"
              "gridrace: driving: 1 move, 1 crash\n");
}

// A line that is no step, or a step that has no outcome where the car is by then, ends the
// program with exit code 64 and the line's number, before anything is written: an earlier
// route file keeps its bytes, and no screenshot is made.
TEST(Drive, RefusedScriptLines) {
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"1,1\n2,1\n", "line 2: expected dvx,dvy"},
        {"0,0\n", "line 1: expected dvx,dvy"},
        {"1,-0\n", "line 1: expected dvx,dvy"},
        {"1, 1\n", "line 1: expected dvx,dvy"},
        {"1,1 \n", "line 1: expected dvx,dvy"},
        {"+1,1\n", "line 1: expected dvx,dvy"},
        {"Crash\n", "line 1: expected dvx,dvy"},
        {"1,1\n\n\n1,1,1\n", "line 4: expected dvx,dvy"},
        {"-1,-1\n", "line 1: that acceleration has no outcome there"},
        {"1,0\n", "line 1: that acceleration has no outcome there"},
        {"crash\n", "line 1: no crash can happen there"},
        {"-1,1\r\n\r\ncrash\r\ncrash\r\n", "line 4: no crash can happen there"},
        {"1,1\nundo\nundo\n-1,1\n1,0\n", "line 5: that acceleration has no outcome there"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", test::DosLines(kRoom));
        test::WriteFile(dir / "vystup.out", "1,1\r\n");
        test::WriteFile(dir / "steps", c.script);
        test::ProcessResult r = test::RunGridrace(
            {"--drive", "--headless", "--moves", "steps", "--screenshot", "out.png"}, dir.Path());
        EXPECT_EQ(r.exitCode, 64) << c.script;
        EXPECT_EQ(r.out, "") << c.script;
        EXPECT_EQ(r.err, "gridrace: moves file 'steps' " + c.message +
                             (c.message.starts_with("line") &&
                                      c.message.find("expected") != std::string::npos
                                  ? " (each -1, 0 or 1, not both 0), crash or undo\n"
                                  : "\n"))
            << c.script;
        EXPECT_EQ(test::ReadFile(dir / "vystup.out"), "1,1\r\n") << c.script;
        EXPECT_FALSE(test::FileExists(dir / "out.png")) << c.script;
    }
}

}  // namespace
}  // namespace gridrace
