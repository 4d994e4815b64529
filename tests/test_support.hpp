// Helpers shared by the tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driver/race_state.hpp"
#include "platform/halt.hpp"

namespace gridrace::test {

// A fresh, zero program state (too big to live comfortably on the stack).
std::unique_ptr<RaceState> NewState();

// Lines joined with CR LF, the last one ended too.
std::string DosLines(std::initializer_list<std::string> lines);
std::string DosLines(const std::vector<std::string>& lines);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// A temporary directory, removed with its contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes a directory the current one for the lifetime of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::string& path);
    ~ChangeDir();
    ChangeDir(const ChangeDir&) = delete;
    ChangeDir& operator=(const ChangeDir&) = delete;

private:
    std::string previous_;
};

// The line a run-time error stop writes: "Runtime error NNN at LOCATION." and CR LF.
std::string RuntimeErrorLine(int code, const std::string& location);

// What a call ended with.
struct Outcome {
    bool halted = false;
    int exitCode = 0;
    std::string output;    // standard output the halt writes
    std::string location;  // of a run-time error, else empty
};

// Runs `body`, catching a ProgramHalt as the entry point would.
Outcome Capture(const std::function<void()>& body);

// Runs the gridrace binary in `dir` with `args`; stdin is /dev/null.
struct ProcessResult {
    int exitCode = -1;  // 128 + signal when killed by one
    std::string out;
    std::string err;
    bool killed = false;  // by the runner, after RunOptions::killAfterSeconds
};
struct RunOptions {
    // Runs in the child between fork and exec (for example to lower a resource limit).
    std::function<void()> inChild = nullptr;
    // Runs in the test once the child has started, before it is waited for.
    std::function<void(int pid)> whileRunning = nullptr;
    // When not 0, the child is killed after this many seconds, so that a run that does not end
    // fails its test instead of blocking the suite.
    int killAfterSeconds = 0;
};
ProcessResult RunGridrace(const std::vector<std::string>& args, const std::string& dir,
                          const RunOptions& options = {});
// The same with a prefix of its own in front (for example a setpriv call).
ProcessResult RunCommand(const std::vector<std::string>& argv, const std::string& dir,
                         const RunOptions& options = {});

// Starts `argv` in `dir`, stdin from /dev/null, stdout and stderr into the given files;
// `inChild` runs in the child between fork and exec. Returns the child's process id.
int StartProcess(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& outPath, const std::string& errPath,
                 const std::function<void()>& inChild = nullptr);
// The exit code of a child from its wait status: 128 + the signal when a signal ended it.
int ExitCodeOf(int status);

std::string GridraceBinary();
std::string SourceDir();

// The folder of real tracks for the tests that run them all: GRIDRACE_MAPS_DIR when set, else
// the few that the repository carries in tests/data/tracks.
std::string RealTracksDir();

}  // namespace gridrace::test
