// Runs the program's drive (--drive) in process on arbitrary bytes, on the in-memory screen.
//
// Input: a header, then the track file, then the user's script, its last bytes. The header is
// byte 0, how many bytes the script has, or, when byte 0 is 255, bytes 1 and 2 (high byte
// first), for a long script; never more than all bytes after the header. Each script byte is one
// input: with bit 7 clear, a key (bits 0..3 pick one of the keys below); with bit 7 set, a click
// of the left button on a cell near the car, bits 0..2 and 3..5 its row and column from the
// car's, -4..3, at a pixel of the square that bit 6 picks (its top-left corner or its
// bottom-right one). After the script, a drive that has not finished is undone to its start
// and the ghost put away; then the right button.
//
// Every run must end in one of the drive's outcomes, and each must leave what it should;
// anything else aborts, so that the fuzzer keeps the input:
// - the normal end: graphics left; either no finish, the route file empty and still open, and
//   the screen, every step undone, pixel for pixel the screen that the drive began with (but
//   for the panel where there is no exact route: it says so after a g); or a
//   finish, the route file closed and holding a route that the rules allow, ending on its first
//   "C" cell;
// - a stop that a track can cause before the drive: 201 (range; a missing start among them) or
//   215 (overflow, while drawing). The drive itself never stops the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "driver/program.hpp"
#include "fuzz_support.hpp"
#include "platform/halt.hpp"
#include "search/exact_route.hpp"

namespace {

using namespace gridrace;
using fuzz::Finding;

constexpr Word Keys[16] = {'1', '2', '3', '4', '5', '6', '7', '8',
                           '9', 'u', KeyBackspace, 'g', 'G', '0', 'r', 'q'};
// The script's keys and clicks, the undos after them, then the right button alone. The screen
// is kept at the first read (the drive's start, drawn) and at the right button.
class UserScript final : public MouseDevice, public KeyboardDevice {
public:
    UserScript(const RaceState& s, const GraphicsKernel& kernel, const std::uint8_t* bytes,
               std::size_t size)
        : s_(s), kernel_(kernel), bytes_(bytes, bytes + size), undoAll_(size + 1) {}

    MouseReading Read() override {
        if (ended_) {
            Finding("the drive read the mouse again after the right button");
        }
        if (!started_) {
            started_ = true;
            start_ = std::make_unique<Screen>(kernel_.GetScreen());
        }
        if (released_) {
            released_ = false;
            return MouseReading{0, 0, 0};
        }
        if (next_ < bytes_.size() && (bytes_[next_] & 0x80) != 0) {
            const std::uint8_t b = bytes_[next_++];
            const Square q = SquareOf(s_, s_.curCol + ((b >> 3) & 7) - 4, s_.curRow + (b & 7) - 4);
            const int far = (b & 0x40) != 0 ? q.size - 1 : 0;
            released_ = true;
            return MouseReading{LeftButton, static_cast<Word>(std::max(0, q.left + far)),
                                static_cast<Word>(std::max(0, q.top + far))};
        }
        if (KeyWaiting()) {
            return MouseReading{0, 0, 0};
        }
        ended_ = true;
        end_ = std::make_unique<Screen>(kernel_.GetScreen());
        return MouseReading{RightButton, 0, 0};
    }

    bool KeyWaiting() override {
        if (next_ < bytes_.size()) {
            return (bytes_[next_] & 0x80) == 0;
        }
        // The script is over: undo what is left and put the ghost away, unless finished.
        return !Finished() && (undos_ < undoAll_ || ghosts_ % 2 != 0);
    }

    Word ReadKey() override {
        Word key = 0;
        if (next_ < bytes_.size() && (bytes_[next_] & 0x80) == 0) {
            key = Keys[bytes_[next_++] & 15];
        } else if (!Finished() && undos_ < undoAll_) {
            ++undos_;
            key = KeyBackspace;
        } else if (!Finished() && ghosts_ % 2 != 0) {
            key = 'g';
        }
        ghosts_ += key == 'g' || key == 'G' ? 1 : 0;
        return key;
    }

    bool Finished() const { return s_.textFile.mode == FileMode::Closed; }
    const Screen* StartScreen() const { return start_.get(); }
    const Screen* EndScreen() const { return end_.get(); }

private:
    const RaceState& s_;
    const GraphicsKernel& kernel_;
    std::vector<std::uint8_t> bytes_;
    std::size_t next_ = 0;
    bool released_ = false;
    bool started_ = false;
    bool ended_ = false;
    std::size_t undoAll_;  // more undos than the script can make steps
    std::size_t undos_ = 0;
    int ghosts_ = 0;
    std::unique_ptr<Screen> start_, end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = fuzz::WorkDir();
    static fuzz::Watchdog watchdog;
    if (size == 0) {
        return 0;
    }
    std::size_t header = 1;
    std::size_t scriptSize = data[0];
    if (data[0] == 255 && size >= 3) {
        header = 3;
        scriptSize = (std::size_t{data[1]} << 8) | data[2];
    }
    scriptSize = std::min(scriptSize, size - header);
    const std::uint8_t* track = data + header;
    const std::size_t trackSize = size - header - scriptSize;
    fuzz::InFolder in(dir);
    fuzz::WriteWholeFile(MapFileName, track, trackSize);
    std::remove(RouteFileName);

    auto state = std::make_unique<RaceState>();
    HeadlessAdapter adapter;
    auto kernel = std::make_unique<GraphicsKernel>(&adapter);
    UserScript user(*state, *kernel, track + trackSize, scriptSize);
    Platform platform{*kernel, user, user};
    ProgramOptions options;
    options.drive = true;
    bool stopped = false;
    std::uint16_t code = 0;
    std::string location;
    watchdog.Start();
    try {
        RunProgram(*state, platform, options);
    } catch (const RunTimeError& e) {
        stopped = true;
        code = e.Code();
        location = e.Location();
    } catch (const ProgramHalt&) {
        Finding("the drive ended in a halt other than a run-time error");
    }
    watchdog.Stop();

    std::string route;
    const bool routeFile = fuzz::ReadWholeFile(RouteFileName, route);
    if (stopped) {
        if (code != RangeError && code != OverflowError) {
            Finding("run-time error " + std::to_string(code) + " stopped the program");
        }
        if (location.starts_with("Drive") || location.starts_with("OutcomeOf") || routeFile) {
            Finding("the drive stopped the program: " + location);
        }
        return 0;
    }
    if (kernel->Active()) {
        Finding("a normal end with graphics still on");
    }
    if (!routeFile || user.StartScreen() == nullptr || user.EndScreen() == nullptr) {
        Finding("a normal end without a route file or a drive");
    }
    if (user.Finished()) {
        fuzz::CheckRoute(*state, route, false);
        return 0;
    }
    if (!route.empty() || state->textFile.mode != FileMode::Output) {
        Finding("no finish, but the route file is written or closed");
    }
    const Screen& a = *user.StartScreen();
    const Screen& b = *user.EndScreen();
    // Without an exact route, a g leaves the panel saying that there is none.
    const int right = FindExactRoute(*state) ? ScreenWidth : PanelArea(*state).x0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < right; ++x) {
            if (a.pixels[y][x] != b.pixels[y][x]) {
                Finding("every step undone, the screen differs at " + std::to_string(x) + ", " +
                        std::to_string(y));
            }
        }
    }
    return 0;
}
