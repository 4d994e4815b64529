#include "driver/program.hpp"

#include <optional>

#include "display/display.hpp"
#include "drive/drive.hpp"
#include "map/map_loader.hpp"
#include "search/exact_route.hpp"
#include "search/search.hpp"
#include "trace/trace.hpp"
#include "watch/watch.hpp"

namespace gridrace {

namespace {

void ResetAndShowMouse(RaceState& s, MouseDevice& mouse) {
    // Only AX is set; the other words go in as the previous call left them. Neither result is
    // looked at: a missing mouse goes unnoticed.
    s.mouseRegs.ax = MouseReset;
    RaiseInterrupt(mouse, MouseInterrupt, s.mouseRegs);
    s.mouseRegs.ax = MouseShowCursor;
    RaiseInterrupt(mouse, MouseInterrupt, s.mouseRegs);
}

// The start of a drive or a race in place of the search and the trace: the script may end the
// program first; then the map file is closed and the route file created as after a search, and
// the car stands on the start.
void StartDriving(RaceState& s, const ProgramOptions& options) {
    if (options.beforeDrive) {
        options.beforeDrive(s);
    }
    s.curRow = s.start.row;
    s.curCol = s.start.col;
    Close(s.textFile, "main program (close map file)");
    Assign(s.textFile, RouteFileName);
    Rewrite(s.textFile, "main program (create route file)");
}

// A report that goes nowhere, where the caller gave none.
std::function<void(const std::string&)> OrIgnore(
    const std::function<void(const std::string&)>& report) {
    return report ? report : [](const std::string&) {};
}

// The drive instead of the search and the trace. The exact route is the ghost and the
// yardstick; without one the drive works all the same (and cannot finish).
void RunDrive(RaceState& s, Platform& platform, const ProgramOptions& options) {
    const std::optional<ExactRoute> exact = FindExactRoute(s);
    StartDriving(s, options);
    DriveReports reports{OrIgnore(options.status), OrIgnore(options.notice)};
    DriveLoop(s, platform, exact ? &*exact : nullptr, reports);
    platform.graphics.LeaveGraphics();
}

// The race instead of the search and the trace, started as the drive is.
void RunRace(RaceState& s, Platform& platform, const ProgramOptions& options) {
    StartDriving(s, options);
    RaceReports reports{OrIgnore(options.raceStatus), OrIgnore(options.standing)};
    RaceLoop(s, platform, options.race, options.seed, reports);
    platform.graphics.LeaveGraphics();
}

// The search, and the exact route where it gives up or is asked for; leaves finish where the
// trace begins. With `watch`, both searches show their frames, and the map comes back after them.
TracedRoute FindRoute(RaceState& s, const ProgramOptions& options, SearchWatch* watch,
                      std::optional<ExactRoute>& exact) {
    if (watch != nullptr) {
        watch->MapDrawn();
    }
    // The exact route takes over when the search gives up: a route may exist all the same.
    TracedRoute traced = TracedRoute::Exact;
    SearchEnd end = SearchEnd::FinishExpanded;
    if (!options.shortest) {
        end = SearchRoute(s, watch);
        traced = end == SearchEnd::FinishExpanded ? TracedRoute::Search
                                                  : TracedRoute::ExactAfterSearch;
    }
    if (traced != TracedRoute::Search) {
        // A watched run shows why the search gave up before the exact search's frames.
        if (traced == TracedRoute::ExactAfterSearch && watch != nullptr) {
            watch->GaveUp(GiveUpReason(end));
        }
        exact = FindExactRoute(s, watch);
        if (!exact) {
            throw NoRouteHalt();
        }
        s.finish = exact->cells.back();  // where the trace begins
        if (traced == TracedRoute::ExactAfterSearch && options.notice) {
            options.notice(std::string("the search gives up (") + GiveUpReason(end) +
                           "); the exact route is traced instead");
        }
    }
    if (watch != nullptr) {
        watch->BackToMap();
    }
    return traced;
}

}  // namespace

void SeedStart(RaceState& s) {
    // Reached after no move, standing still. A map without a start stops here.
    Cell& startCell = s.cells.At(s.finish.row, s.finish.col, "main program (start cell index)");
    startCell.vx = 0;
    startCell.vy = 0;
    startCell.step = 1;
}

TracedRoute RunProgram(RaceState& s, Platform& platform, const ProgramOptions& options) {
    s.crashNext = 1;
    // The result of start-up is never read: a failure shows at the first pixel drawn.
    platform.graphics.InitGraph(s.graphDriver, s.graphMode, DriverDirectory);

    if (options.mapFile.empty()) {
        Assign(s.textFile, MapFileName);
        Reset(s.textFile, MapFileOpenSite);
    } else {
        ResetPath(s.textFile, options.mapFile, MapFileOpenSite);
    }
    LoadMap(s);
    MeasureMap(s);
    FindStart(s);
    s.finish = s.start;
    // The drive and the race always show the whole track and the panel; other runs when asked
    // to. A watched
    // run says so when part of the track lies off the screen (its first frame shows it too).
    if ((options.fit || options.drive || !options.race.empty()) && s.rows >= 1 && s.cols >= 1) {
        s.cellSize = FitCellSize(s.rows, s.cols);
    } else if (platform.watch != nullptr && options.notice) {
        const std::string offScreen = RowsOffScreenNotice(s);
        if (!offScreen.empty()) {
            options.notice(offScreen);
        }
    }
    DrawMap(s, platform.graphics);

    SeedStart(s);
    ResetAndShowMouse(s, platform.mouse);
    if (options.drive) {
        RunDrive(s, platform, options);
        return TracedRoute::Exact;
    }
    if (!options.race.empty()) {
        RunRace(s, platform, options);
        return TracedRoute::Exact;
    }
    // A watched run shows the search on the screen as it goes, and the map again before the
    // trace; the user may end it meanwhile.
    std::optional<SearchWatch> watch;
    if (platform.watch != nullptr) {
        watch.emplace(s, platform.graphics, *platform.watch, options.notice, platform.endAsked);
    }
    TracedRoute traced = TracedRoute::Exact;
    std::optional<ExactRoute> exact;
    try {
        traced = FindRoute(s, options, watch ? &*watch : nullptr, exact);
    } catch (const WatchEnded&) {
        platform.graphics.LeaveGraphics();
        return TracedRoute::None;
    } catch (const ProgramHalt&) {
        // A stop, or the no-route end, leaves the map on the screen as an unwatched run does.
        if (watch) {
            watch->TakeMarksAway();
        }
        throw;
    }

    s.curRow = s.finish.row;
    s.curCol = s.finish.col;
    Close(s.textFile, "main program (close map file)");
    Assign(s.textFile, RouteFileName);
    Rewrite(s.textFile, "main program (create route file)");
    // In a watched run the trace reads the buttons once a frame and its cell is marked.
    std::optional<WatchedMouse> watchedMouse;
    if (watch) {
        watchedMouse.emplace(platform.mouse, s, *platform.watch);
    }
    Platform tracing{platform.graphics,
                     watchedMouse ? static_cast<MouseDevice&>(*watchedMouse) : platform.mouse,
                     platform.keyboard, platform.watch, platform.endAsked};
    if (exact) {
        ExactTrace trace{*exact, exact->moves.size()};
        TraceLoop(s, tracing, &trace);
    } else {
        TraceLoop(s, tracing);
    }

    platform.graphics.LeaveGraphics();
    return traced;
}

}  // namespace gridrace
