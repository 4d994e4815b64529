/*
 * Gives the tests their fixtures and runs code under test in two ways. In process, a callable is
 * run and a halt it throws becomes a plain result. Out of process, a command is started in a
 * chosen folder with its output sent to files, waited for, and its exit code and both streams are
 * returned. The scratch and current-directory objects undo their effect when destroyed, so a test
 * that fails part way still cleans up.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gridrace::test {

std::unique_ptr<RaceState> NewState() { return std::make_unique<RaceState>(); }

std::string DosLines(std::initializer_list<std::string> lines) {
    // The explicit vector selects the other overload; passing the list on as it is would call this
    // function again without end.
    return DosLines(std::vector<std::string>(lines));
}

std::string DosLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR LF as stored on every platform, so tests can compare exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream ss;
    // An empty file inserts no characters, which sets the fail bit of ss, but str() still returns
    // the empty string.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    // directory_iterator promises no order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::TempDir() {
#ifdef _WIN32
    // No mkdtemp: a name of this process's own, the first that is not taken.
    static unsigned count = 0;
    std::filesystem::path dir;
    do {
        dir = std::filesystem::temp_directory_path() /
              ("gridrace-test-" + std::to_string(::_getpid()) + "-" + std::to_string(++count));
    } while (!std::filesystem::create_directory(dir));
    path_ = dir.string();
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / "gridrace-test-XXXXXX").string();
    // mkdtemp replaces the six X characters inside tmpl itself, so the path is taken from it only
    // afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = tmpl;
#endif
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make everything removable again (tests make read-only files and folders).
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Rights are added to a folder before the iterator's next increment descends into it, so a
        // folder without read permission can still be entered. Errors go to ec, because a
        // destructor must not throw.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

ChangeDir::ChangeDir(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

ChangeDir::~ChangeDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::string RuntimeErrorLine(int code, const std::string& location) {
    char number[8];
    // Pads to three digits: 5 gives "005", 201 stays "201".
    std::snprintf(number, sizeof number, "%03d", code);
    return "Runtime error " + std::string(number) + " at " + location + ".\r\n";
}

// Only a run-time error fills in the location. Exceptions of other types pass through to the test.
Outcome Capture(const std::function<void()>& body) {
    Outcome o;
    try {
        body();
    } catch (const RunTimeError& e) {
        o.halted = true;
        o.exitCode = e.ExitCode();
        o.output = e.Output();
        o.location = e.Location();
    } catch (const ProgramHalt& h) {
        o.halted = true;
        o.exitCode = h.ExitCode();
        o.output = h.Output();
    }
    return o;
}

// Child processes on POSIX systems; the Windows form is in windows/process.cpp.
#ifndef _WIN32

namespace {

std::string Drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

}  // namespace

int StartProcess(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& outPath, const std::string& errPath,
                 const std::function<void()>& inChild) {
    pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        int in = ::open("/dev/null", O_RDONLY);
        // Opened after chdir, so a relative output path would be resolved against dir, not the
        // caller's folder.
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Runs after the redirection, so whatever it prints lands in the captured files.
        if (inChild) {
            inChild();
        }
        std::vector<char*> cargv;
        for (const auto& a : argv) {
            cargv.push_back(const_cast<char*>(a.c_str()));
        }
        // execvp needs a null pointer to end the argument array.
        cargv.push_back(nullptr);
        ::execvp(cargv[0], cargv.data());
        ::_exit(127);
    }
    return pid;
}

int ExitCodeOf(int status) {
    // A normal exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessResult RunCommand(const std::vector<std::string>& argv, const std::string& dir,
                         const RunOptions& options) {
    // Holds the two output files until this function returns, so both are read before the folder
    // is removed.
    TempDir capture;
    std::string outPath = capture / "stdout", errPath = capture / "stderr";
    pid_t pid = StartProcess(argv, dir, outPath, errPath, options.inChild);
    if (options.whileRunning) {
        // The child has not been reaped yet, so its pid stays valid here, and the time spent does
        // not count towards the deadline set below.
        options.whileRunning(pid);
    }
    ProcessResult r;
    int status = 0;
    if (options.killAfterSeconds == 0) {
        ::waitpid(pid, &status, 0);
    } else {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(options.killAfterSeconds);
        // WNOHANG returns 0 while the child still runs. Past the deadline it is killed and then
        // waited for, which reaps it and fills in status.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                r.killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    r.exitCode = ExitCodeOf(status);
    int fo = ::open(outPath.c_str(), O_RDONLY), fe = ::open(errPath.c_str(), O_RDONLY);
    r.out = Drain(fo);
    r.err = Drain(fe);
    ::close(fo);
    ::close(fe);
    return r;
}

#endif  // _WIN32

ProcessResult RunGridrace(const std::vector<std::string>& args, const std::string& dir,
                          const RunOptions& options) {
    std::vector<std::string> argv{GridraceBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, dir, options);
}

std::string GridraceBinary() { return GRIDRACE_BINARY; }
std::string SourceDir() { return GRIDRACE_SOURCE_DIR; }

std::string RealTracksDir() {
    const char* dir = std::getenv("GRIDRACE_MAPS_DIR");
    // A variable that is set but empty counts as unset.
    if (dir != nullptr && *dir != '\0') {
        return dir;
    }
    return SourceDir() + "/tests/data/tracks";
}

}  // namespace gridrace::test
