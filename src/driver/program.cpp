#include "driver/program.hpp"

#include <optional>

#include "display/display.hpp"
#include "drive/drive.hpp"
#include "map/map_loader.hpp"
#include "search/exact_route.hpp"
#include "search/search.hpp"
#include "trace/trace.hpp"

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

// The drive instead of the search and the trace: the route file is created as after a search,
// and the car starts from the start. The exact route is the ghost and the yardstick; without
// one the drive works all the same (and cannot finish).
void RunDrive(RaceState& s, Platform& platform, const ProgramOptions& options) {
    const std::optional<ExactRoute> exact = FindExactRoute(s);
    if (options.beforeDrive) {
        options.beforeDrive(s);
    }
    s.curRow = s.start.row;
    s.curCol = s.start.col;
    Close(s.textFile, "main program (close map file)");
    Assign(s.textFile, RouteFileName);
    Rewrite(s.textFile, "main program (create route file)");
    auto ignore = [](const std::string&) {};
    DriveReports reports{options.status ? options.status : ignore,
                         options.notice ? options.notice : ignore};
    DriveLoop(s, platform, exact ? &*exact : nullptr, reports);
    platform.graphics.LeaveGraphics();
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

    Assign(s.textFile, MapFileName);
    Reset(s.textFile, "main program (open map file)");
    LoadMap(s);
    MeasureMap(s);
    FindStart(s);
    s.finish = s.start;
    DrawMap(s, platform.graphics);

    SeedStart(s);
    ResetAndShowMouse(s, platform.mouse);
    if (options.drive) {
        RunDrive(s, platform, options);
        return TracedRoute::Exact;
    }
    // The exact route takes over when the search gives up: a route may exist all the same.
    TracedRoute traced = TracedRoute::Exact;
    SearchEnd end = SearchEnd::FinishExpanded;
    if (!options.shortest) {
        end = SearchRoute(s);
        traced = end == SearchEnd::FinishExpanded ? TracedRoute::Search
                                                  : TracedRoute::ExactAfterSearch;
    }
    std::optional<ExactRoute> exact;
    if (traced != TracedRoute::Search) {
        exact = FindExactRoute(s);
        if (!exact) {
            throw NoRouteHalt();
        }
        s.finish = exact->cells.back();  // where the trace begins
        if (traced == TracedRoute::ExactAfterSearch && options.notice) {
            options.notice(std::string("the search gives up (") + GiveUpReason(end) +
                           "); the exact route is traced instead");
        }
    }

    s.curRow = s.finish.row;
    s.curCol = s.finish.col;
    Close(s.textFile, "main program (close map file)");
    Assign(s.textFile, RouteFileName);
    Rewrite(s.textFile, "main program (create route file)");
    if (exact) {
        ExactTrace trace{*exact, exact->moves.size()};
        TraceLoop(s, platform, &trace);
    } else {
        TraceLoop(s, platform);
    }

    platform.graphics.LeaveGraphics();
    return traced;
}

}  // namespace gridrace
