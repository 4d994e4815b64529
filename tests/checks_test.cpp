/*
 * Pins down the checked 16-bit arithmetic, the one-based containers and the narrowing stores,
 * mostly at the last value that passes and the first that fails. A failing call runs inside
 * Capture, which hands the stop back as an Outcome with exit code, location and output, so the
 * test goes on. Overflow must stop with 215, a bad index or store with 201.
 */
#include "platform/checks.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "test_support.hpp"

namespace gridrace {
namespace {

using test::Capture;

TEST(Checks, ArithmeticAtTheBoundsOfSixteenBits) {
    struct Case {
        const char* name;
        std::function<Int16()> op;
        bool overflows;
        // Compared only when overflows is false; the 0 in the overflowing rows is a filler.
        Int16 result;
    };
    // The range is lopsided: -256 * 128 = -32768 fits, while 256 * 128 = 32768 is one too many.
    // Likewise 181 * 181 = 32761 fits and 182 * 181 = 32942 does not.
    const Case cases[] = {
        {"32766 + 1", [] { return Add16(32766, 1, "t"); }, false, 32767},
        {"32767 + 1", [] { return Add16(32767, 1, "t"); }, true, 0},
        {"-32768 + -1", [] { return Add16(-32768, -1, "t"); }, true, 0},
        {"-32767 - 1", [] { return Sub16(-32767, 1, "t"); }, false, -32768},
        {"-32768 - 1", [] { return Sub16(-32768, 1, "t"); }, true, 0},
        {"0 - -32768", [] { return Sub16(0, -32768, "t"); }, true, 0},
        {"181 * 181", [] { return Mul16(181, 181, "t"); }, false, 32761},
        {"182 * 181", [] { return Mul16(182, 181, "t"); }, true, 0},
        {"-256 * 128", [] { return Mul16(-256, 128, "t"); }, false, -32768},
        {"256 * 128", [] { return Mul16(256, 128, "t"); }, true, 0},
    };
    for (const Case& c : cases) {
        Int16 got = 0;
        // Capture returns the outcome, not the operation's value, so the value comes out through
        // the captured reference.
        test::Outcome o = Capture([&] { got = c.op(); });
        EXPECT_EQ(o.halted, c.overflows) << c.name;
        if (c.overflows) {
            EXPECT_EQ(o.exitCode, 215) << c.name;
            EXPECT_EQ(o.output, "Runtime error 215 at t.\r\n") << c.name;
        } else {
            EXPECT_EQ(got, c.result) << c.name;
        }
    }
}

TEST(Checks, RangesOfIndicesAndNarrowedStores) {
    RangeArray<int, 1, 1000> log{};
    // Comparing addresses proves which slot an index reaches; the items are all zero, so comparing
    // values would prove nothing.
    EXPECT_EQ(&log.At(1, "t"), &log.items[0]);
    EXPECT_EQ(&log.At(1000, "t"), &log.items[999]);
    EXPECT_EQ(Capture([&] { log.At(0, "log"); }).output, "Runtime error 201 at log.\r\n");
    EXPECT_EQ(Capture([&] { log.At(1001, "log"); }).exitCode, 201);

    RangeGrid<char, 1, 101> grid{};
    EXPECT_EQ(&grid.At(101, 1, "t"), &grid.items[100][0]);
    // Each call has one index out of range, and the label passed in comes back as the location.
    EXPECT_EQ(Capture([&] { grid.At(102, 1, "row"); }).location, "row");
    EXPECT_EQ(Capture([&] { grid.At(1, 0, "col"); }).location, "col");

    EXPECT_EQ(Narrow<std::uint8_t>(255, "t"), 255);
    EXPECT_EQ(Capture([] { Narrow<std::uint8_t>(256, "step"); }).exitCode, 201);
    EXPECT_EQ(Narrow<std::int8_t>(-128, "t"), -128);
    EXPECT_EQ(Capture([] { Narrow<std::int8_t>(128, "v"); }).exitCode, 201);
    EXPECT_EQ(Capture([] { Narrow<Word>(-1, "colour"); }).exitCode, 201);
}

TEST(Checks, ErrorNumbersAreThreeDigits) {
    // The padding to 002 is for the text only; the exit code below stays 2.
    EXPECT_EQ(RunTimeError(2, "Reset (open for reading)").Output(),
              "Runtime error 002 at Reset (open for reading).\r\n");
    EXPECT_EQ(RunTimeError(2, "x").ExitCode(), 2);
    EXPECT_EQ(RunTimeError(101, "x").Output(), "Runtime error 101 at x.\r\n");
}

}  // namespace
}  // namespace gridrace
