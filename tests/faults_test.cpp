// File faults through the binary: each stops the program with its error number and leaves the
// folder as it was, but for what the route file is specified to hold.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"
#include "tracks.hpp"

namespace gridrace {
namespace {

namespace fs = std::filesystem;
using test::DosLines;
using test::RuntimeErrorLine;

// Start (2, 2), finish (4, 5); the route (1, 1), (1, 2).
const std::string kMapA = DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

// Every entry below `dir`: its kind, its permissions and its content or target.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
        std::string what = mode;
        if (S_ISLNK(st.st_mode)) {
            what += "link to " + fs::read_symlink(e.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            what += "folder";
        } else if (S_ISFIFO(st.st_mode)) {
            what += "named pipe";
        } else if (::access(e.path().c_str(), R_OK) == 0) {
            what += "file: " + test::ReadFile(e.path().string());
        } else {
            what += "unreadable file of " + std::to_string(st.st_size) + " bytes";
        }
        entries[fs::relative(e.path(), dir).string()] = what;
    }
    return entries;
}

struct Fault {
    const char* name;
    std::function<void(const test::TempDir&)> prepare;
    int exitCode;
    std::string out;
    std::optional<std::string> route;  // what the route file holds afterwards; empty: unchanged
    std::vector<std::string> args = {};
    std::function<void()> inChild = nullptr;  // runs in the program's process before it starts
    // Runs in the test while the program runs, with the folder and the program's process id.
    std::function<void(const std::string&, int)> whileRunning = nullptr;
};

// Runs the fault with `prefix` in front of the binary (a call that drops privileges, or
// nothing) and checks its outcome and the folder afterwards.
void Check(const Fault& f, const std::vector<std::string>& prefix) {
    test::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    f.prepare(dir);
    auto before = Snapshot(dir.Path());

    std::vector<std::string> argv = prefix;
    argv.push_back(test::GridraceBinary());
    argv.push_back("--headless");
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    test::RunOptions options{.inChild = f.inChild, .killAfterSeconds = 300};
    if (f.whileRunning) {
        options.whileRunning = [&](int pid) { f.whileRunning(dir.Path(), pid); };
    }
    test::ProcessResult r = test::RunCommand(argv, dir.Path(), options);
    ASSERT_FALSE(r.killed) << f.name << ": did not end";
    EXPECT_EQ(r.exitCode, f.exitCode) << f.name;
    EXPECT_EQ(r.out, f.out) << f.name;

    auto after = Snapshot(dir.Path());
    auto expected = before;
    if (f.route) {
        // Emptied or written, an earlier file keeps its permissions; a new one has the usual.
        const std::string& was =
            before.count("vystup.out") ? before["vystup.out"] : after["vystup.out"];
        expected["vystup.out"] = was.substr(0, was.find(' ')) + " file: " + *f.route;
    }
    EXPECT_EQ(after, expected) << f.name;
}

void WithMapA(const test::TempDir& dir) {
    test::WriteFile(dir / "mapa11.txt", kMapA);
    fs::permissions(dir / "mapa11.txt", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
}

// Opens the mouse file, a named pipe, for writing once the program has opened it for reading,
// and so is past loading its libraries and waits for its first line. Then lowers the program's
// open-file limit to the three standard streams and lets it go on.
void TakeTheLastHandle(const std::string& dir, int pid) {
    const std::string pipe = dir + "/buttons";
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 60000; ++tries) {
        fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_GE(fd, 0) << "the program never opened its mouse file";
    rlimit none{3, 3};
    EXPECT_EQ(::prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);
    EXPECT_EQ(::write(fd, "2\n", 2), 2);
    ::close(fd);
}

TEST(FileFaults, EndToEnd) {
    const std::string openMap = "main program (open map file)";
    const std::string createRoute = "main program (create route file)";
    // A route of 100 moves, about 550 bytes: more than four buffers of 128 bytes.
    const test::ChainTrack chain = test::ZigZagChain(test::ChainCells, 100);
    const Fault faults[] = {
        {"the map file missing", [](const test::TempDir&) {}, 2, RuntimeErrorLine(2, openMap),
         std::nullopt},
        {"the map file a folder",
         [](const test::TempDir& d) { fs::create_directory(d / "mapa11.txt"); }, 5,
         RuntimeErrorLine(5, openMap), std::nullopt},
        // Reading a process's memory at address 0 fails: the loader's first read stops.
        {"the map file failing to read",
         [](const test::TempDir& d) { fs::create_symlink("/proc/self/mem", d / "mapa11.txt"); },
         162, RuntimeErrorLine(162, "LoadMap (read map file)"), std::nullopt},
        {"the route file a folder",
         [](const test::TempDir& d) {
             WithMapA(d);
             fs::create_directory(d / "vystup.out");
         },
         5, RuntimeErrorLine(5, createRoute), std::nullopt},
        // Creating it works; the route goes to the buffer and fails to reach the disk at the
        // close.
        {"the route file on a full disk",
         [](const test::TempDir& d) {
             WithMapA(d);
             fs::create_symlink("/dev/full", d / "vystup.out");
         },
         101, RuntimeErrorLine(101, "WriteRoute (close route file)"), std::nullopt},
        {"an earlier route file, no route traced",
         [](const test::TempDir& d) {
             WithMapA(d);
             test::WriteFile(d / "vystup.out", "an earlier route\r\n");
             test::WriteFile(d / "buttons", "2\n");
         },
         0,
         "",
         "",
         {"--mouse", "buttons"}},
        // The file may grow to 200 bytes: the first buffer reaches the disk whole, the second
        // in part, and the write of the rest fails (SIGXFSZ at its default: the program ignores
        // it itself).
        {"a failed write",
         [&](const test::TempDir& d) { test::WriteFile(d / "mapa11.txt", chain.track); },
         101,
         RuntimeErrorLine(101, "WriteRoute (write route file)"),
         chain.route.substr(0, 200),
         {},
         [] {
             ::signal(SIGXFSZ, SIG_DFL);
             rlimit size{200, 200};
             ::setrlimit(RLIMIT_FSIZE, &size);
         }},
    };
    for (const Fault& f : faults) {
        Check(f, {});
    }
}

// The open-file limit cannot be lowered before the program starts: loading its libraries takes
// a handle, the same one that the map file would get. So the test lowers it while the program
// waits for its mouse file, a named pipe.
TEST(FileFaults, NoFileHandleFree) {
    // The undefined-behaviour sanitizer reads an object of a type it has not checked before
    // through a pipe of its own; without a free handle that check fails as if the type were
    // wrong, and the sanitized program cannot get to its own stop.
    if (::dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss_abort") != nullptr ||
        ::dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss") != nullptr) {
        GTEST_SKIP() << "built with the undefined-behaviour sanitizer's type checks, which need "
                        "free handles of their own";
    }
    Check({"no file handle free",
           [](const test::TempDir& d) {
               WithMapA(d);
               ASSERT_EQ(::mkfifo((d / "buttons").c_str(), 0644), 0);
           },
           4,
           RuntimeErrorLine(4, "main program (open map file)"),
           std::nullopt,
           {"--mouse", "buttons"},
           nullptr,
           TakeTheLastHandle},
          {});
}

// Faults that need a user without root's rights: when the tests run as root, they run the
// program as the unprivileged user 65534 through setpriv.
TEST(FileFaults, AccessDenied) {
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        test::TempDir probe;
        fs::permissions(probe.Path(), fs::perms::all);
        std::vector<std::string> argv = prefix;
        argv.insert(argv.end(), {test::GridraceBinary(), "--version"});
        test::ProcessResult r = test::RunCommand(argv, probe.Path());
        if (r.exitCode == 127) {
            GTEST_SKIP() << "running as root without setpriv to run the program unprivileged";
        }
        if (r.exitCode != 0) {
            GTEST_SKIP() << "running as root, and setpriv cannot run the program as user 65534 "
                            "(exit code "
                         << r.exitCode << "): " << r.err;
        }
    }
    const Fault faults[] = {
        {"the map file unreadable",
         [](const test::TempDir& d) {
             WithMapA(d);
             fs::permissions(d / "mapa11.txt", fs::perms::none);
         },
         5, RuntimeErrorLine(5, "main program (open map file)"), std::nullopt},
        {"the route file read-only",
         [](const test::TempDir& d) {
             WithMapA(d);
             test::WriteFile(d / "vystup.out", "an earlier route\r\n");
             fs::permissions(d / "vystup.out", fs::perms::owner_read | fs::perms::group_read |
                                                   fs::perms::others_read);
         },
         5, RuntimeErrorLine(5, "main program (create route file)"), std::nullopt},
    };
    for (const Fault& f : faults) {
        Check(f, prefix);
    }
}

}  // namespace
}  // namespace gridrace
