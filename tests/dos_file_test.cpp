#include "platform/dos_file.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::Capture;

// A file variable bound to a file on the disk or to the same bytes in memory.
struct Bound {
    const char* name;
    bool inMemory;
};
const Bound kBoth[] = {{"on the disk", false}, {"in memory", true}};

TEST(DosFile, ReadingRules) {
    const std::string bytes("A\r\nB\n\x1a" "C");
    for (const Bound& b : kBoth) {
        test::TempDir dir;
        test::WriteFile(dir / "f", bytes);
        MemoryFile memory{bytes};
        TextFile f{};
        b.inMemory ? AssignMemory(f, memory) : Assign(f, dir / "f");
        Reset(f);
        std::string seen;
        // Each step: what Eoln and Eof say before the read, then the byte read.
        for (int i = 0; i < 9; ++i) {
            seen += Eoln(f) ? 'L' : '-';
            seen += Eof(f) ? 'E' : '-';
            char c = ReadChar(f);
            seen += c == CR ? "<CR>" : c == LF ? "<LF>" : c == CtrlZ ? "<Z>" : std::string(1, c);
            seen += ' ';
        }
        // LF is no line end; Ctrl-Z is both a line end and the end of the file but reads as a
        // byte like any other; once nothing is left, reads give Ctrl-Z without moving.
        EXPECT_EQ(seen, "--A L-<CR> --<LF> --B --<LF> LE<Z> --C LE<Z> LE<Z> ") << b.name;
        Close(f);
    }
}

TEST(DosFile, WhatIsLeftToReadAsAFileInMemory) {
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    test::WriteFile(dir / "f", bytes);
    TextFile f{};
    Assign(f, dir / "f");
    Reset(f);
    ReadChar(f);
    ReadChar(f);
    // The rest after the two bytes read, across the buffer's refills; then up to a limit.
    MemoryFile rest = ReadRest(f, 1000);
    EXPECT_EQ(rest.bytes, bytes.substr(2));
    EXPECT_EQ(rest.readError, 0);
    Reset(f);
    EXPECT_EQ(ReadRest(f, 200).bytes, bytes.substr(0, 200));

#ifndef _WIN32  // Linux only: /proc/self/mem.
    // A read that fails: the bytes before it, then the same stop for a reader of the copy as
    // for a reader of the file (reading the memory of a process at address 0 is an I/O error).
    TextFile failing{};
    Assign(failing, "/proc/self/mem");
    Reset(failing);
    MemoryFile copy = ReadRest(failing, 1000);
    EXPECT_EQ(copy.bytes, "");
    EXPECT_EQ(copy.readError, GeneralFailure);
    for (const Bound& b : kBoth) {
        TextFile reader{};
        b.inMemory ? AssignMemory(reader, copy) : Assign(reader, "/proc/self/mem");
        Reset(reader);
        test::Outcome o = Capture([&] { ReadChar(reader, "the read"); });
        EXPECT_EQ(o.exitCode, 162) << b.name;
        EXPECT_EQ(o.location, "the read") << b.name;
    }
#endif
    // Not open for reading.
    TextFile closed{};
    Assign(closed, dir / "f");
    EXPECT_EQ(Capture([&] { ReadRest(closed, 10); }).exitCode, 104);
}

TEST(DosFile, ReadingAheadGivesWhatTheFileGives) {
    // The same steps on a file read as it comes and on one whose first steps read ahead: the
    // same bytes and tests, and after the reading ahead has ended the reads go on from where
    // they had got to.
    std::string lines;
    for (int i = 0; i < 60; ++i) {
        lines += std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)) +
                 "\r\n";
    }
    const struct {
        const char* name;
        std::string bytes;
        std::size_t count;  // bytes read ahead
        int aheadSteps;     // steps while reading ahead
    } cases[] = {
        {"Ctrl-Z and the end, all read ahead", "A\r\nB\n\x1a" "C", 100, 9},
        {"fewer bytes ahead than the steps read", lines, 5, 40},
        {"lines across refills of the buffer, the rest left unread", lines, 400, 150},
        {"an empty file", "", 100, 3},
    };
    auto step = [](TextFile& f) {
        std::string seen(Eoln(f) ? "L" : "-");
        seen += Eof(f) ? 'E' : '-';
        seen += ReadChar(f);
        return seen;
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "f", c.bytes);
        TextFile plain{}, ahead{};
        Assign(plain, dir / "f");
        Assign(ahead, dir / "f");
        Reset(plain);
        Reset(ahead);
        std::string want, got;
        {
            const ReadAhead reading(ahead, c.count, "read ahead");
            for (int i = 0; i < c.aheadSteps; ++i) {
                want += step(plain);
                got += step(ahead);
            }
        }
        for (int i = 0; i < 20; ++i) {
            want += step(plain);
            got += step(ahead);
        }
        EXPECT_EQ(got, want) << c.name;
        EXPECT_EQ(ReadRest(ahead, 1000).bytes, ReadRest(plain, 1000).bytes) << c.name;
    }
#ifndef _WIN32  // Linux only: /proc/self/mem, whose read at address 0 fails.
    TextFile failing{};
    Assign(failing, "/proc/self/mem");
    Reset(failing);
    test::Outcome o = Capture([&] {
        const ReadAhead reading(failing, 100, "read ahead");
        ReadChar(failing, "the read");
    });
    EXPECT_EQ(o.exitCode, 162);
    EXPECT_EQ(o.location, "the read");
#endif
}

TEST(DosFile, OpeningFailuresHaveTheirNumbers) {
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    struct Case {
        const char* name;
        std::string path;
        bool forWriting;
        int code;
    };
    const Case cases[] = {
        {"missing file", dir / "nothing", false, 2},
        {"a file as a folder", dir / "file/x", false, 3},
        {"a missing folder to read in", dir / "none/x", false, 3},
        {"a missing folder to create in", dir / "none/x", true, 3},
        {"a directory to read", dir.Path(), false, 5},
        {"a directory to create", dir.Path(), true, 5},
    };
    for (const Case& c : cases) {
        TextFile f{};
        Assign(f, c.path);
        test::Outcome o = Capture([&] { c.forWriting ? Rewrite(f) : Reset(f); });
        EXPECT_EQ(o.exitCode, c.code) << c.name;
    }
}

// Linux only: an open-file limit in a child process.
#ifndef _WIN32
TEST(DosFile, NoFreeHandleIsError4) {
    test::TempDir dir;
    test::WriteFile(dir / "f", "x");
    // In a child process, with the open-file limit at the three standard streams.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The undefined-behaviour sanitizer checks the type of an object it has not seen before
        // through a pipe, which needs two free handles: show it a stop while there are some.
        try {
            RunError(0, "warm-up");
        } catch (const RunTimeError&) {
        }
        rlimit none{3, 3};
        setrlimit(RLIMIT_NOFILE, &none);
        TextFile f{};
        Assign(f, dir / "f");
        try {
            Reset(f);
        } catch (const RunTimeError& e) {
            _exit(e.Code());
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
}
#endif

TEST(DosFile, TextReachesTheDiskWhenTheBufferFillsAndAtClose) {
    for (const Bound& b : kBoth) {
        test::TempDir dir;
        MemoryFile memory{"old contents"};
        test::WriteFile(dir / "out", "old contents");
        auto written = [&] { return b.inMemory ? memory.bytes : test::ReadFile(dir / "out"); };
        TextFile f{};
        b.inMemory ? AssignMemory(f, memory) : Assign(f, dir / "out");
        Rewrite(f);
        EXPECT_EQ(written(), "") << b.name;  // creating empties an existing file
        Write(f, std::string(127, 'a'));
        EXPECT_EQ(written().size(), 0u) << b.name;
        Write(f, "bc");
        EXPECT_EQ(written(), std::string(127, 'a') + "b") << b.name;
        Close(f);
        EXPECT_EQ(written(), std::string(127, 'a') + "bc") << b.name;
        // Read back through the same variable.
        Reset(f);
        EXPECT_EQ(ReadChar(f), 'a') << b.name;
        EXPECT_EQ(Capture([&] { Write(f, "x"); }).exitCode, 105) << b.name;
    }
}

// Linux only: /dev/full.
#ifndef _WIN32
TEST(DosFile, FullDiskIsError101AtTheFlush) {
    TextFile f{};
    Assign(f, "/dev/full");
    Rewrite(f);
    Write(f, "1,1\r\n");  // still in the buffer
    test::Outcome o = Capture([&] { Close(f); });
    EXPECT_EQ(o.exitCode, 101);
    EXPECT_EQ(o.location, "Close (close file)");

    TextFile g{};
    Assign(g, "/dev/full");
    Rewrite(g);
    EXPECT_EQ(Capture([&] { Write(g, std::string(200, 'x')); }).exitCode, 101);
}
#endif

TEST(DosFile, ErrnoTable) {
    struct Case {
        int err;
        int code;
    };
    const Case cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
                          {EPERM, 5},  {EISDIR, 5},  {ENOSPC, 101}, {EROFS, 150}, {ENXIO, 152},
                          {ENODEV, 152}, {EIO, 162}, {ENOMEM, 162}};
    for (const Case& c : cases) {
        EXPECT_EQ(DosErrorNumber(c.err), c.code) << "errno " << c.err;
    }
}

TEST(DosFile, WindowsErrorTable) {
    struct Case {
        unsigned long err;
        int code;
    };
    // File not found, path not found, no handle, access denied, invalid handle, invalid access,
    // a sharing violation: as they are; write-protected, drive not ready, general failure: 150
    // plus the device's code; the disk full: 101; a name too long: 3; anything else: 162.
    const Case cases[] = {{2, 2},     {3, 3},     {4, 4},     {5, 5},     {6, 6},
                          {12, 12},   {32, 32},   {19, 150},  {21, 152},  {31, 162},
                          {39, 101},  {112, 101}, {206, 3},   {0, 162},   {123, 162},
                          {1392, 162}};
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsErrorNumber(c.err), c.code) << "system error " << c.err;
    }
}

}  // namespace
}  // namespace gridrace
