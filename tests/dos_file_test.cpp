#include "platform/dos_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::Capture;

TEST(DosFile, ReadingRules) {
    test::TempDir dir;
    test::WriteFile(dir / "f", std::string("A\r\nB\n\x1a" "C"));
    TextFile f{};
    Assign(f, dir / "f");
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
    // LF is no line end; Ctrl-Z is both a line end and the end of the file but reads as a byte
    // like any other; once nothing is left, reads give Ctrl-Z without moving.
    EXPECT_EQ(seen, "--A L-<CR> --<LF> --B --<LF> LE<Z> --C LE<Z> LE<Z> ");
    Close(f);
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

TEST(DosFile, NoFreeHandleIsError4) {
    test::TempDir dir;
    test::WriteFile(dir / "f", "x");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 3;  // stdin, stdout and stderr only
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    TextFile f{};
    Assign(f, dir / "f");
    test::Outcome o = Capture([&] { Reset(f); });
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(o.exitCode, 4);
}

TEST(DosFile, TextReachesTheDiskWhenTheBufferFillsAndAtClose) {
    test::TempDir dir;
    TextFile f{};
    Assign(f, dir / "out");
    test::WriteFile(dir / "out", "old contents");
    Rewrite(f);
    EXPECT_EQ(test::ReadFile(dir / "out"), "");  // creating empties an existing file
    Write(f, std::string(127, 'a'));
    EXPECT_EQ(test::ReadFile(dir / "out").size(), 0u);
    Write(f, "bc");
    EXPECT_EQ(test::ReadFile(dir / "out"), std::string(127, 'a') + "b");
    Close(f);
    EXPECT_EQ(test::ReadFile(dir / "out"), std::string(127, 'a') + "bc");
}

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

}  // namespace
}  // namespace gridrace
