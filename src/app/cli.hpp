// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/drive.hpp"
#include "platform/checks.hpp"
#include "race/race.hpp"

namespace gridrace {

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool shortest = false;                  // trace the exact route instead of searching
    bool fit = false;                       // the whole track and the panel on the screen
    std::optional<std::string> mouseFile;   // button states for a headless run
    std::optional<std::string> screenshot;  // PNG of the screen at the end
    std::optional<std::string> check;       // the track to check instead of running
    // A run-time error stop or the no-route end shows its message in a message box too.
    bool messageBox = false;
    bool drive = false;                    // the user drives the car
    std::optional<std::string> movesFile;  // the steps of a headless drive
    std::optional<int> watch;              // show the search, at this many frames a second
    std::optional<std::string> frames;  // the folder that a headless watched run writes frames to
    std::optional<std::vector<RaceDriver>> race;  // the cars race, with these drivers
    std::optional<std::uint64_t> seed;            // of the computers' numbers in a race
    std::optional<std::string> track;   // the track to read in place of mapa11.txt
    // The example whose track is read in place of mapa11.txt; empty: list the examples.
    std::optional<std::string> example;
    bool checkFileGiven = false;  // --check was given its FILE
};

// The track that --check reads when it is given no file.
inline constexpr const char* DefaultCheckFile = "mapa11.txt";

// Exit code for a command line that cannot be used.
inline constexpr int UsageExit = 64;

struct ParseResult {
    std::optional<Options> options;  // empty: `error` says why
    std::string error;
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// Reads a mouse script: one decimal button state 0..65535 per line, blank lines ignored, LF or
// CR LF line ends. Returns false with `error` set when the file cannot be read or holds anything
// else, at the first line that is longer than a button state can be or goes past 10,000,000
// lines or 64 MiB, so that reading an endless file ends at once. When a signal has asked the run
// to end (EndRequested) while it waited for the file, the lines read so far are the script.
bool ReadMouseScript(const std::string& path, std::vector<Word>& states, std::string& error);

// One step of a moves script and the number of its line.
struct ScriptedStep {
    int line;
    DriveCommand command;
};

// Reads a moves script (of a drive or a race): one step per line ("dvx,dvy", "crash" or "undo"), blank lines ignored,
// LF or CR LF line ends. Returns false with `error` set when the file cannot be read or a line
// is none of these; bounded and ended by a signal as the mouse script is.
bool ReadMovesScript(const std::string& path, std::vector<ScriptedStep>& steps,
                     std::string& error);

std::string UsageText();

}  // namespace gridrace
