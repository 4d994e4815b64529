// Screenshots through the binary: written on every ending after graphics started, decoded back
// to the palette indices of the screen, and never a change to what the program reports.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "png_support.hpp"
#include "screen_support.hpp"
#include "test_support.hpp"

namespace gridrace {
namespace {

// The 16 colours, as the screenshot must carry them.
const std::vector<std::vector<int>> kPalette{
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

const std::vector<std::string> kExampleTrack{"XXXXXX", "XS...X", "X....X", "X...CX", "XXXXXX"};

// Runs the program twice per case, without and with the screenshot option, and compares exit code
// and both streams before decoding the picture.
TEST(Screenshot, IsTheScreenAtEveryEndingAndChangesNothingElse) {
    // One column makes cells of 480 pixels at a pitch of 481. The second row would begin at pixel
    // 482, below the screen, so one square is the whole picture. Row 68 ends at pixel 68 * 481 =
    // 32708, but row 69 at 33189, beyond the 32767 that a 16-bit integer holds.
    auto oneColumn = test::BlackScreen();
    test::PaintSquare(*oneColumn, 480, 1, 1, 2);
    const struct {
        const char* name;
        std::vector<std::string> track;  // empty: no map file
        std::unique_ptr<Screen> screen;
    } cases[] = {
        // The right button at the first poll: the map as drawn, whether or not a route was found.
        {"normal end", kExampleTrack, test::MapScreen(kExampleTrack)},
        {"run-time error stop while drawing", std::vector<std::string>(69, "X"),
         std::move(oneColumn)},
        {"run-time error stop before drawing", {}, test::BlackScreen()},
    };
    // By reference, since the owned screens make a case impossible to copy.
    for (const auto& c : cases) {
        test::TempDir dir;
        if (!c.track.empty()) {
            test::WriteFile(dir / "mapa11.txt", test::DosLines(c.track));
        }
        test::WriteFile(dir / "mouse.txt", "2\n");
        const std::vector<std::string> args{"--headless", "--mouse", "mouse.txt"};
        // Both runs share the folder, so the second meets whatever the first left there and must
        // still report the same.
        test::ProcessResult without = test::RunGridrace(args, dir.Path());

        std::vector<std::string> withShot = args;
        withShot.insert(withShot.end(), {"--screenshot", "out.png"});
        test::ProcessResult with = test::RunGridrace(withShot, dir.Path());
        EXPECT_EQ(with.exitCode, without.exitCode) << c.name;
        EXPECT_EQ(with.out, without.out) << c.name;
        EXPECT_EQ(with.err, without.err) << c.name;

        test::DecodedPng png = test::ReadPng(dir / "out.png");
        ASSERT_EQ(png.error, "") << c.name;
        // Four bits are just enough for 16 colours.
        EXPECT_EQ(png.bitDepth, 4) << c.name;
        // Turned into plain numbers to compare with the table; the order counts, because a pixel
        // is an index into it.
        std::vector<std::vector<int>> palette;
        for (const Rgb& rgb : png.palette) {
            palette.push_back({rgb.r, rgb.g, rgb.b});
        }
        EXPECT_EQ(palette, kPalette) << c.name;
        EXPECT_TRUE(test::SameScreen(*png.indices, *c.screen)) << c.name;
    }
}

TEST(Screenshot, ThatCannotBeWrittenGetsOneLineOnStandardError) {
    test::TempDir dir;
    test::WriteFile(dir / "mapa11.txt", test::DosLines(kExampleTrack));
    test::WriteFile(dir / "mouse.txt", "2\n");
    const std::vector<std::string> args{"--headless", "--mouse", "mouse.txt"};
    test::ProcessResult without = test::RunGridrace(args, dir.Path());

    std::vector<std::string> withShot = args;
    withShot.insert(withShot.end(), {"--screenshot", "no-such-folder/out.png"});
    test::ProcessResult with = test::RunGridrace(withShot, dir.Path());
    EXPECT_EQ(with.exitCode, without.exitCode);
    EXPECT_EQ(with.out, without.out);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the system's reason after it open.
    EXPECT_EQ(with.err.rfind("gridrace: cannot write screenshot 'no-such-folder/out.png': ", 0), 0u)
        << with.err;
    // The first line feed is also the last character: one line, properly ended.
    EXPECT_EQ(with.err.find('\n'), with.err.size() - 1) << with.err;
}

}  // namespace
}  // namespace gridrace
