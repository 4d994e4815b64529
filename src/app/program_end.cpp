#include "app/program_end.hpp"

#include <unistd.h>

#include <string_view>

#include "check/halt_hint.hpp"
#include "check/track_check.hpp"
#include "driver/program.hpp"
#include "platform/dos_file.hpp"
#include "platform/halt.hpp"

namespace gridrace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write may take only part of the text: after 4 of 10 bytes the next one starts at
        // offset 4. An error or zero gives up the rest, so the loop cannot spin.
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

namespace {

// `word` as a POSIX shell reads it back: as it is when it holds nothing the shell would take
// apart, else in double quotes where nothing in it is special there (the hint puts the command
// in single quotes), else in single quotes.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_-./:@%+,") == std::string::npos;
    if (plain) {
        return word;
    }
    if (word.find_first_of("\"$`\\!") == std::string::npos) {
        return "\"" + word + "\"";
    }
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string StopHint(const ProgramHalt& halt, const std::string& track) {
    const auto* error = dynamic_cast<const RunTimeError*>(&halt);
    if (error != nullptr && std::string_view(error->Location()) == MapFileOpenSite) {
        // A mapa11.txt that leads into a folder that is not there is a track, if a broken one.
        if (track.empty() && error->Code() == FileNotFound) {
            return std::string("gridrace: no track ") + MapFileName + " in this folder; " +
                   NoTrackAdvice + "\n";
        }
        if (!track.empty() && (error->Code() == FileNotFound || error->Code() == PathNotFound)) {
            return "gridrace: no track file '" + track + "'\n";
        }
    }
    // The check to run is that of the track read.
    std::string hint = TrackStopHint(halt);
    const std::string plain = "'gridrace --check'";
    const std::size_t at = hint.find(plain);
    if (!track.empty() && at != std::string::npos) {
        hint.replace(at, plain.size(), "'gridrace --check " + ShellWord(track) + "'");
    }
    return hint;
}

void RunToEnd(RaceState& state, Platform& platform, const std::function<void()>& atEnd,
              const std::function<void(const ProgramHalt&, const std::string&)>& afterStop,
              ProgramOptions options) {
    if (!options.notice) {
        options.notice = [](const std::string& line) {
            WriteAll(STDERR_FILENO, "gridrace: " + line + "\n");
        };
    }
    try {
        RunProgram(state, platform, options);
    } catch (const ProgramHalt& halt) {
        atEnd();
        const std::string hint = StopHint(halt, options.mapFile);
        WriteAll(STDOUT_FILENO, halt.Output());
        WriteAll(STDERR_FILENO, hint);
        if (afterStop) {
            afterStop(halt, hint);
        }
        ::_exit(halt.ExitCode());
    }
    atEnd();
    ::_exit(0);
}

int RunCheck(const std::string& path) {
    CheckResult result = CheckTrack(path);
    WriteAll(STDOUT_FILENO, FormatCheck(path, result));
    return result.end == ProgramEnd::RouteWritten ? 0 : 1;
}

}  // namespace gridrace
