// The window's libraries are loaded only when a window is to be opened, and a window that cannot
// be loaded fails graphics start-up as a missing display does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "test_support.hpp"
#include "x11/x11_support.hpp"

namespace gridrace {
namespace {

namespace fs = std::filesystem;

const std::string kTrack = test::DosLines({"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"});

// The file name part of every library that `ldd` lists for `file`.
std::set<std::string> NeededLibraries(const std::string& file) {
    std::string out;
    EXPECT_EQ(test::Run({"ldd", file}, &out), 0) << file;
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) {
            names.insert(fs::path(name).filename().string());
        }
    }
    return names;
}

// The file name part of every file the dynamic loader opened, from its LD_DEBUG=files report.
std::set<std::string> LoadedFiles(const std::string& report) {
    std::set<std::string> names;
    for (std::size_t at = report.find("file="); at != std::string::npos;
         at = report.find("file=", at + 1)) {
        std::size_t start = at + 5;
        std::size_t end = report.find_first_of(" \t\n", start);
        names.insert(fs::path(report.substr(start, end - start)).filename().string());
    }
    return names;
}

TEST(WindowModule, RunsThatOpenNoWindowLoadNoneOfItsLibraries) {
    // What the window adds to the program's own libraries.
    const std::set<std::string> program = NeededLibraries(test::GridraceBinary());
    std::set<std::string> windowOnly;
    for (const std::string& name : NeededLibraries(GRIDRACE_WINDOW_MODULE)) {
        if (!program.contains(name)) {
            windowOnly.insert(name);
        }
    }
    windowOnly.insert(fs::path(GRIDRACE_WINDOW_MODULE).filename().string());
    ASSERT_TRUE(windowOnly.contains("libSDL2-2.0.so.0"));
    ASSERT_TRUE(windowOnly.contains("libX11.so.6"));

    const std::vector<std::vector<std::string>> runs = {
        {"--version"}, {"--help"}, {"--check"}, {"--headless"}};
    for (const std::vector<std::string>& args : runs) {
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", kTrack);
        test::RunOptions options;
        options.inChild = [] { ::setenv("LD_DEBUG", "files", 1); };
        test::ProcessResult r = test::RunGridrace(args, dir.Path(), options);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        std::set<std::string> loaded = LoadedFiles(r.err);
        // The report is read right: the program's own libraries are in it.
        EXPECT_TRUE(loaded.contains("libpng16.so.16")) << args[0] << ": " << r.err;
        for (const std::string& name : windowOnly) {
            EXPECT_FALSE(loaded.contains(name)) << args[0] << " loads " << name;
        }
    }
}

TEST(WindowModule, AWindowThatCannotBeLoadedFailsGraphicsStartUp) {
    struct Case {
        const char* name;
        const char* module;  // what lies where the module should be; null: nothing
        std::string reason;  // what the line on standard error says after the module's name
    };
    const Case cases[] = {
        {"no module", nullptr, "cannot open shared object file: No such file or directory"},
        {"not a library", "", "file too short"},
        {"no entry point", GRIDRACE_TEST_NO_ENTRY, "undefined symbol: gridrace_window_module"},
        {"a library it needs is missing", GRIDRACE_TEST_NEEDS_MISSING,
         fs::path(GRIDRACE_TEST_NO_ENTRY).filename().string() +
             ": cannot open shared object file: No such file or directory"},
    };
    // A display that works: the window is all that is missing.
    test::XServer x(800, 600, 24);
    ASSERT_NE(x.Display(), "") << x.Error();
    for (const Case& c : cases) {
        // The program alone, without the module that its build tree has beside it.
        test::TempDir installed;
        fs::create_directories(installed / "bin");
        const std::string program = installed / "bin/gridrace";
        fs::copy_file(test::GridraceBinary(), program);
        const std::string module =
            (fs::path(installed / "bin") / GRIDRACE_WINDOW_MODULE_PATH).lexically_normal();
        if (c.module != nullptr) {
            fs::create_directories(fs::path(module).parent_path());
            if (*c.module == '\0') {
                test::WriteFile(module, "");
            } else {
                fs::copy_file(c.module, module);
            }
        }
        test::TempDir dir;
        test::WriteFile(dir / "mapa11.txt", kTrack);
        test::ProcessResult r = test::RunCommand({program}, dir.Path());
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, "BGI Error: Graphics not initialized (use InitGraph)\r\n") << c.name;
        EXPECT_EQ(r.err, "gridrace: cannot load the window module " + module + ": " + c.reason +
                             "\n")
            << c.name;
        // The track was read and nothing was created.
        EXPECT_EQ(test::DirectoryEntries(dir.Path()), std::vector<std::string>{"mapa11.txt"})
            << c.name;
    }
}

}  // namespace
}  // namespace gridrace
