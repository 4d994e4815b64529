// The main sequence of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/race_state.hpp"
#include "platform/platform.hpp"
#include "race/race.hpp"

namespace gridrace {

// File names and the graphics driver directory, fixed.
inline constexpr const char* MapFileName = "mapa11.txt";
inline constexpr const char* RouteFileName = "vystup.out";
inline constexpr const char* DriverDirectory = "c:\\26\\bgi";
// Where a run-time error stop of opening the map file is raised.
inline constexpr const char* MapFileOpenSite = "main program (open map file)";

// Seeds the start cell at `finish` (equal to `start` then) for the search.
void SeedStart(RaceState& s);

// Which route the trace follows.
enum class TracedRoute {
    Search,            // the search's
    ExactAfterSearch,  // the exact route, since the search gave up
    Exact,             // the exact route, asked for instead of the search
    None,              // none: the user ended a watched run while its search was shown
};

struct ProgramOptions {
    // The track to read, a path as the user gave it; empty: MapFileName in the current folder.
    // Read by the same loader, with the same stops; the route file stays RouteFileName.
    std::string mapFile;
    bool shortest = false;  // trace the exact route; the search does not run
    // Size the squares so that the whole track and the panel are on the screen (FitCellSize).
    bool fit = false;
    // Gets one line (without a line end) when the search gives up and the exact route is traced
    // instead, and the drive's lines of explanation.
    std::function<void(const std::string&)> notice;
    // Drive the car with the mouse and the keys instead of searching and tracing.
    bool drive = false;
    // Gets the drive's line of what is going on, each time it changes.
    std::function<void(const std::string&)> status;
    // Runs in a drive or a race once the map is loaded and drawn, before the route file is
    // created: it may end the program (a script of moves that the track refuses, say).
    std::function<void(const RaceState&)> beforeDrive;
    // Race these drivers instead of searching and tracing (none: no race); the computers draw
    // their numbers from `seed`.
    std::vector<RaceDriver> race;
    std::uint64_t seed = 1;
    // Gets the race's line of whose turn it is, each time it changes, and its standings, one
    // line each, when it is over.
    std::function<void(const std::string&)> raceStatus;
    std::function<void(const std::string&)> standing;
};

// Runs the whole program on `s`, which must be zero: start graphics, load, measure and draw the
// map, search, trace with the mouse until the right button, leave graphics. When the search
// gives up, or `options.shortest` asks for it, the trace follows the exact route, and when no
// route exists at all the program ends with NoRouteHalt. With `platform.watch`, the frames of
// the search go there, and when the user ends the run meanwhile it leaves graphics and returns
// None, without a route file. Returns on the normal end, telling which route was traced; every
// other end is a ProgramHalt thrown out of it.
//
// With `options.drive` the start-up is the same up to the mouse reset; then the route file is
// created and the user drives the car (DriveLoop) until the right button, with the exact route,
// when there is one, as the ghost. Returns Exact then. With `options.race` the same, but the
// cars race (RaceLoop) instead.
TracedRoute RunProgram(RaceState& s, Platform& platform, const ProgramOptions& options = {});

}  // namespace gridrace
