/*
 * Checks reading a VTColor from text, writing it back, and clamping it to the ranges of its colour
 * space. Reading and writing keep out-of-range components such as 300 or -5; only
 * clampColorToSpace limits them. An unknown space is tolerated when writing and replaced by the
 * default colour when clamping.
 */
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

#include <array>

using namespace lustrane;

namespace {
// Gathers the four components so that one comparison covers them all and a failure prints them
// together.
std::array<int, 4> parts(const VTColor& c) {
    return {colorComponent(c, 0), colorComponent(c, 1), colorComponent(c, 2), colorComponent(c, 3)};
}
} // namespace

TEST(VTColorTextTest, ReadsTheFiveSpacesAndStopsAtTheFirstUnreadableNumber) {
    // Components that the space has but the text lacks become 0, as does everything from the first
    // unreadable number on. Numbers beyond 16 bits stop at the nearest limit instead of wrapping:
    // 65537 gives 32767, not 1, and reading goes on after it.
    struct Case {
        const char* text;
        int space;
        std::array<int, 4> components;
    } cases[] = {
        {"RGB: 192 192 192 ", 0, {192, 192, 192, 40}}, {"RGB: 0 255 255 ", 0, {0, 255, 255, 40}},
        {"RGB:", 0, {0, 0, 0, 40}},                     {"RGB: 10 20", 0, {10, 20, 0, 40}},
        {"RGB: 10 x 30", 0, {10, 0, 0, 40}},            {"  HSB: 400 100 100", 1, {400, 100, 100, 40}},
        {"CMYK: 1 2 3 4", 2, {1, 2, 3, 4}},             {"Lab: 5 6 7", 3, {5, 6, 7, 40}},
        {"Gray: 128", 4, {128, 20, 30, 40}},            {"RGB: 300 -5 20", 0, {300, -5, 20, 40}},
        {"RGB: 65537 -32769 7", 0, {32767, -32768, 7, 40}}, {"RGB: 99999999999999999999 1 2", 0, {32767, 1, 2, 40}},
    };
    for (const Case& c : cases) {
        // Distinct starting values show which components were written: a three-component space
        // leaves the 40, and Gray leaves 20, 30 and 40.
        VTColor color(VTColor::CMYK, 10, 20, 30, 40);
        colorFromString(color, QString::fromLatin1(c.text));
        EXPECT_EQ(c.space, color.space) << c.text;
        EXPECT_EQ(c.components, parts(color)) << c.text;
    }
}

TEST(VTColorTextTest, UnknownFirstWordsLeaveTheColourUnchanged) {
    // The first word must match exactly, including case and colon.
    for (const char* text : {"", "rgb: 1 2 3", "RGB 1 2 3", "Colour: 1 2 3", "   "}) {
        VTColor color(VTColor::Lab, 1, 2, 3, 4);
        colorFromString(color, QString::fromLatin1(text));
        EXPECT_EQ(VTColor(VTColor::Lab, 1, 2, 3, 4), color) << '"' << text << '"';
    }
}

TEST(VTColorTextTest, WritesPrefixAndEachComponentWithABlank) {
    EXPECT_EQ(QStringLiteral("RGB: 192 192 192 "), colorToString(VTColor()));
    VTColor odd;
    colorFromString(odd, QStringLiteral("RGB: 300 -5 20"));
    EXPECT_EQ(QStringLiteral("RGB: 300 -5 20 "), colorToString(odd));
    EXPECT_EQ(QStringLiteral("CMYK: 1 2 3 4 "), colorToString(VTColor(VTColor::CMYK, 1, 2, 3, 4)));
    EXPECT_EQ(QStringLiteral("Gray: 128 "), colorToString(VTColor(VTColor::Gray, 128, 0, 0, 0)));
    // Space 7 has no prefix, and three components are written for it.
    EXPECT_EQ(QStringLiteral("1 2 3 "), colorToString(VTColor(7, 1, 2, 3, 4)));
    VTColor back(VTColor::HSB, 9, 9, 9, 9);
    colorFromString(back, QStringLiteral("RGB: 0 255 255 "));
    EXPECT_EQ(QStringLiteral("RGB: 0 255 255 "), colorToString(back));
}

TEST(VTColorTextTest, ClampingBringsComponentsIntoTheSpaceRanges) {
    // Components the space does not use are set to 0, so only CMYK keeps a fourth. Hue ends at
    // 359, so 400 becomes 359. Components count as signed: the 16-bit form of -5 is 65531, yet it
    // clamps to 0 and not to 255. Spaces 7 and -1 give RGB 192 192 192.
    struct Case {
        VTColor in;
        std::array<int, 4> out;
        int space;
    } cases[] = {
        {VTColor(VTColor::RGB, 300, std::uint16_t(-5), 20, 9), {255, 0, 20, 0}, 0},
        {VTColor(VTColor::HSB, 400, 100, 100, 9), {359, 100, 100, 0}, 1},
        {VTColor(VTColor::CMYK, 300, std::uint16_t(-1), 20, 260), {255, 0, 20, 255}, 2},
        {VTColor(VTColor::Lab, 256, 3, 4, 5), {255, 3, 4, 0}, 3},
        {VTColor(VTColor::Gray, 128, 20, 30, 40), {128, 0, 0, 0}, 4},
        {VTColor(7, 1, 2, 3, 4), {192, 192, 192, 0}, 0},
        {VTColor(-1, 1, 2, 3, 4), {192, 192, 192, 0}, 0},
    };
    // Taken by value because the clamp changes the colour in place.
    for (Case c : cases) {
        clampColorToSpace(c.in);
        EXPECT_EQ(c.space, c.in.space);
        EXPECT_EQ(c.out, parts(c.in));
    }
}
