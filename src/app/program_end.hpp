// How a run of the program ends the process, shared by the entry points.
#pragma once

#include <functional>
#include <string>

#include "driver/program.hpp"
#include "driver/race_state.hpp"
#include "platform/halt.hpp"
#include "platform/platform.hpp"

namespace gridrace {

// Writes all of `text` to a file descriptor, unbuffered.
void WriteAll(int fd, const std::string& text);

// What to do when there is no track to read, after the line that says so.
inline constexpr const char* NoTrackAdvice =
    "name one (gridrace TRACK) or try an example (gridrace --example twist --drive)";

// The line for standard error after a stop, with its line end, or empty: for a missing track
// (`track` as the user named it, empty for mapa11.txt) what to do, for a stop that the track
// caused its likely cause.
std::string StopHint(const ProgramHalt& halt, const std::string& track);

// Runs the program on `state` and ends the process as the program ends. On the normal end, exit
// code 0. On a stop (ProgramHalt), its message goes to standard output, a line on the likely
// cause to standard error when the track caused it, and the process ends with the stop's exit
// code at once, with no clean-up of the program's own: buffered file text is lost, files and
// graphics are left as they are for the operating system to release. `atEnd` runs first, in
// either case, while the screen is as the program left it. `afterStop`, when given, runs after
// a stop's lines were written, with the stop and its line for standard error (may be empty).
// `options` are the program's (--shortest, --drive); the lines of its notices go to standard
// error ("gridrace: " in front) unless `options.notice` takes them: that the search gave up and
// the exact route is traced instead, say.
[[noreturn]] void RunToEnd(
    RaceState& state, Platform& platform, const std::function<void()>& atEnd,
    const std::function<void(const ProgramHalt&, const std::string&)>& afterStop = nullptr,
    ProgramOptions options = {});

// gridrace --check on the track `path`: the findings on standard output; returns the exit code.
int RunCheck(const std::string& path);

}  // namespace gridrace
