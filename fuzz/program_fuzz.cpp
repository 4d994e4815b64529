// Runs the whole program in process on arbitrary bytes, on the in-memory screen.
//
// Input: byte 0 is a header, the last bytes a mouse script, the bytes between the track file.
// - Header bit 7 set: graphics start-up fails (no display). Bits 0..6: how many of the input's
//   last bytes are the mouse script (at most all bytes after the header).
// - Each script byte is one button state held over several reads: bits 0..2 the buttons (bit 0
//   left, bit 1 right, bit 2 middle), bits 3..7 the number of reads less one (1 to 32). When the
//   script is used up, every read reports the right button alone.
//
// Every run must end in one of the program's own outcomes, and each outcome must leave what it
// should. Anything else aborts, so that the fuzzer keeps the input:
// - the normal end, after graphics started: graphics left, and the route file either empty and
//   still open (no pass completed) or closed and holding a route that the rules allow, from the
//   start to its first "C" cell (at most 254 moves when it is the search's route; the exact
//   route, traced when the search gives up, can be longer);
// - the no-route end, after graphics started;
// - the graphics failure, when graphics start-up failed;
// - a run-time error stop that a track can cause: 201 (range) or 215 (overflow), and only 201
//   when graphics start-up failed, since the loader stops before the first pixel or not at all.
//   A full crash log and the step limit are no stops: the search gives up there, and the exact
//   route takes over, so no stop may come from the move trial.
// Every end but the normal one comes before the route file is created, and none of them leaves
// graphics: none may leave a route file behind, or the screen off after a good start-up.
//
// Watchdogs: a run that goes on longer than a generous time limit aborts (the crash log, the
// step limit and the round that changes nothing bound the search, the exact route search visits
// each state once; the script bounds the trace), and so does a trace loop that polls the mouse
// again after the right button.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/program.hpp"
#include "fuzz_support.hpp"
#include "map/map_grid.hpp"
#include "platform/halt.hpp"
#include "platform/mouse.hpp"

namespace {

using namespace gridrace;
using fuzz::Finding;

// Button states from the script, then the right button alone. A read after the one that
// reported the right button beyond the script means the trace loop cannot be ended.
class WatchedMouse final : public MouseDevice {
public:
    explicit WatchedMouse(std::vector<Word> states) : states_(std::move(states)) {}
    MouseReading Read() override {
        if (reads_ > states_.size()) {
            Finding("the trace loop polled again after the right button");
        }
        Word bx = reads_ < states_.size() ? states_[reads_] : RightButton;
        ++reads_;
        return MouseReading{bx, 0, 0};
    }

private:
    std::vector<Word> states_;
    std::size_t reads_ = 0;
};

std::vector<Word> MouseScript(const std::uint8_t* bytes, std::size_t size) {
    std::vector<Word> states;
    for (std::size_t i = 0; i < size; ++i) {
        states.insert(states.end(), (bytes[i] >> 3) + 1u, static_cast<Word>(bytes[i] & 7));
    }
    return states;
}

enum class End { Normal, NoRoute, GraphicsFailure, Stop };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = fuzz::WorkDir();
    static fuzz::Watchdog watchdog;
    if (size == 0) {
        return 0;
    }
    const bool graphicsFail = (data[0] & 0x80) != 0;
    const std::size_t scriptSize = std::min<std::size_t>(data[0] & 0x7F, size - 1);
    const std::uint8_t* track = data + 1;
    const std::size_t trackSize = size - 1 - scriptSize;
    fuzz::InFolder in(dir);

    fuzz::WriteWholeFile(MapFileName, track, trackSize);
    std::remove(RouteFileName);

    auto state = std::make_unique<RaceState>();
    HeadlessAdapter adapter;
    auto kernel = std::make_unique<GraphicsKernel>(graphicsFail ? nullptr : &adapter);
    WatchedMouse mouse(MouseScript(track + trackSize, scriptSize));
    Platform platform{*kernel, mouse};
    End end = End::Normal;
    std::uint16_t code = 0;
    std::string location;
    TracedRoute traced = TracedRoute::Search;
    watchdog.Start();
    try {
        traced = RunProgram(*state, platform);
    } catch (const RunTimeError& e) {
        end = End::Stop;
        code = e.Code();
        location = e.Location();
    } catch (const NoRouteHalt&) {
        end = End::NoRoute;
    } catch (const GraphicsNotInitialised&) {
        end = End::GraphicsFailure;
    }
    watchdog.Stop();

    std::string route;
    const bool routeFile = fuzz::ReadWholeFile(RouteFileName, route);
    switch (end) {
        case End::Normal:
            if (graphicsFail) {
                Finding("a normal end although graphics start-up failed");
            }
            if (kernel->Active()) {
                Finding("a normal end with graphics still on");
            }
            if (!routeFile) {
                Finding("a normal end without a route file");
            }
            if (route.empty() != (state->textFile.mode == FileMode::Output)) {
                Finding("the route file is written but not closed, or closed but empty");
            }
            if (!route.empty()) {
                fuzz::CheckRoute(*state, route, traced == TracedRoute::Search);
            }
            break;
        case End::NoRoute:
            if (graphicsFail) {
                Finding("a search although graphics start-up failed");
            }
            break;
        case End::GraphicsFailure:
            if (!graphicsFail) {
                Finding("the graphics failure although graphics started");
            }
            break;
        case End::Stop:
            if (code != RangeError && !(code == OverflowError && !graphicsFail)) {
                Finding("run-time error " + std::to_string(code) + " stopped the program");
            }
            if (location.starts_with("TryMove")) {
                Finding("the move trial stopped the program: " + location);
            }
            break;
    }
    if (end != End::Normal && routeFile) {
        Finding("the program ended before the trace but left a route file");
    }
    if (end != End::Normal && !graphicsFail && !kernel->Active()) {
        Finding("graphics were left before a stop");
    }
    return 0;
}
