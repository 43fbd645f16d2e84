/*
 * Checks a colour gradient in its three forms: the text stored for it, the ColorGradientRecord
 * that parses and writes that text, and the ColorGradient that keeps stops keyed by location. Text
 * reaches a gradient through fromString and then fromRecord, and goes back through toRecord and
 * then toString. The tests pin exact text, because what is written has to read back as the same
 * record, and they pin what damaged text turns into. Stop limits, replacement and the default
 * stops are checked on the gradient itself.
 */
#include "filter/values/ColorGradient.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {
// Three parts split by '|': colour stops, opacity stops, smoothness. After its count, a colour
// stop takes eight numbers, beginning with location, midpoint, colour space and four components;
// an opacity stop takes location, midpoint and opacity. Here the one colour stop lies at 0 with
// midpoint 32768 and components 0 0 255 0.
const QString kColorGradientDefaultText =
    "ColorStops: 1 0 32768 0 0 0 255 0 0 |OpacityStops: 1 0 32768 65536 |0";
const QString kFireColors =
    "ColorStops: 4 0 32768 0 253 252 252 0 0 18688 32768 0 254 240 38 0 0 42111 48600 0 "
    "239 116 8 0 0 65280 32768 0 1 1 1 0 0";
const QString kFireOpacity = "OpacityStops: 3 0 40329 65536 43427 39321 65536 55535 32768 31457";

// Parses into a fresh record, so nothing left from an earlier text can hide a field that failed to
// read.
QString roundTrip(const QString& text) {
    ColorGradientRecord record;
    record.fromString(text);
    return record.toString();
}
} // namespace

TEST(ColorGradient, DefaultGradientWritesTheDefaultText) {
    ColorGradient gradient;
    ColorGradientRecord record;
    gradient.toRecord(record);
    EXPECT_EQ(record.toString(), kColorGradientDefaultText);
    EXPECT_EQ(roundTrip(kColorGradientDefaultText), kColorGradientDefaultText);
}

TEST(ColorGradient, TextsRoundTripExactly) {
    // Besides the default, these cover several stops, a colour in space 2 using all four
    // components, and a negative location with an opacity count of 0. The record keeps such values
    // as they are instead of clamping them.
    const QString texts[] = {
        kColorGradientDefaultText,
        kFireColors + " |" + kFireOpacity + " |0.300003",
        "ColorStops: 2 0 16384 0 255 0 0 0 0 65536 32768 2 10 20 30 40 0 |OpacityStops: 2 0 40960 65536 "
        "65536 "
        "32768 0 |1",
        "ColorStops: 1 -5 32768 3 -1 -32768 0 0 0 |OpacityStops: 0 |0.5",
    };
    for (const QString& text : texts)
        EXPECT_EQ(roundTrip(text), text) << qPrintable(text);
    // Components are written as signed 16-bit numbers.
    EXPECT_EQ(roundTrip("ColorStops: 1 0 0 0 65535 0 0 0 0 |OpacityStops: 0 |0"),
              "ColorStops: 1 0 0 0 -1 0 0 0 0 |OpacityStops: 0 |0");
}

// The text holds smoothness divided by 65536, with six significant digits. 19661 / 65536 =
// 0.30000305 is written as 0.300003, and 0.300003 × 65536 = 19660.997, so reading must round to
// the nearest integer; cutting off the fraction would give 19660.
TEST(ColorGradient, SmoothnessIsFixedPoint) {
    struct Case {
        std::int32_t smoothness;
        const char* text;
    } cases[] = {{0, "0"}, {32768, "0.5"}, {65536, "1"}, {19661, "0.300003"}};
    for (const Case& c : cases) {
        ColorGradientRecord record;
        record.smoothness = c.smoothness;
        EXPECT_TRUE(record.toString().endsWith(QString("|") + c.text)) << c.smoothness;
        ColorGradientRecord back;
        back.fromString(record.toString());
        EXPECT_EQ(back.smoothness, c.smoothness);
    }
}

// Each part can be parsed without the '|' framing, as long as its own prefix is there.
TEST(ColorGradient, FireDefaultPartsParseDirectly) {
    ColorGradientRecord record;
    record.parseColorStops(kFireColors);
    record.parseOpacityStops(kFireOpacity);
    // The count is asserted before the stops are indexed, so a failed parse ends the test here.
    ASSERT_EQ(record.colorStopCount, 4u);
    EXPECT_EQ(record.colorStops[1].location, 18688);
    EXPECT_EQ(record.colorStops[1].color, VTColor(0, 254, 240, 38, 0));
    EXPECT_EQ(record.colorStops[2].midpoint, 48600);
    ASSERT_EQ(record.opacityStopCount, 3u);
    EXPECT_EQ(record.opacityStops[2].location, 55535);
    EXPECT_EQ(record.opacityStops[2].midpoint, 32768);
    EXPECT_EQ(record.opacityStops[2].opacity, 31457);
}

TEST(ColorGradient, MalformedTextsGiveTheFallback) {
    // One stop more than the limit of 25, with all its numbers present, so the count alone causes
    // the refusal.
    QString tooMany = "ColorStops: 26";
    for (int i = 0; i < 26; ++i)
        tooMany += " 0 32768 0 1 2 3 0 0";
    // A refused part gives 0 stops without affecting the other: the lower-case prefix loses the
    // colours, yet the opacity stop is read. 4294967297 is 2^32 + 1 and would pass as 1 if the
    // count wrapped to 32 bits. A count of 25 is still accepted with no numbers after it, and
    // surplus separators do no harm.
    struct Case {
        QString text;
        std::uint32_t colors, opacities;
    } cases[] = {
        {tooMany + " |OpacityStops: 0 |0", 0, 0},
        {"colorstops: 1 0 32768 0 0 0 255 0 0 |OpacityStops: 1 0 32768 65536 |0", 0, 1},
        {"ColorStops: 4294967297 |OpacityStops: -1 |0", 0, 0},
        {"ColorStops: 99999999999999999999 |OpacityStops: 25 |0", 0, 25},
        {"ColorStops: 1 0 32768 0 0 0 255 0 0 OpacityStops: 1 0 32768 65536", 0, 0},
        {"", 0, 0},
        {"||", 0, 0},
        {"ColorStops: 2 0 32768 0 255 0 0 0 0||||", 2, 0},
    };
    for (const Case& c : cases) {
        ColorGradientRecord record;
        record.fromString(c.text);
        EXPECT_EQ(record.colorStopCount, c.colors) << qPrintable(c.text);
        EXPECT_EQ(record.opacityStopCount, c.opacities) << qPrintable(c.text);
        ColorGradient gradient;
        gradient.fromRecord(record);
        // Only an upper bound holds, since the gradient has one stop per location: the 25 opacity
        // stops without numbers all read as location 0 and share one key.
        EXPECT_LE(gradient.colorStops().size(), c.colors);
        EXPECT_LE(gradient.opacityStops().size(), c.opacities);
    }
}

TEST(ColorGradient, ShortOrBadNumbersReadAsZero) {
    ColorGradientRecord record;
    // The count promises two stops but the numbers cover one. The count stays 2 and the second
    // stop is filled with zeros.
    record.parseColorStops("ColorStops: 2 0 32768 0 255 0 0 0 0");
    ASSERT_EQ(record.colorStopCount, 2u);
    EXPECT_EQ(record.colorStops[0].color, VTColor(0, 255, 0, 0, 0));
    EXPECT_EQ(record.colorStops[1].location, 0);
    EXPECT_EQ(record.colorStops[1].midpoint, 0);
    EXPECT_EQ(record.colorStops[1].color, VTColor(0, 0, 0, 0, 0));

    // Reading stops at the first bad field: everything after it is 0.
    record.parseOpacityStops("OpacityStops: 2 100 x 65536 200 300 400");
    ASSERT_EQ(record.opacityStopCount, 2u);
    EXPECT_EQ(record.opacityStops[0].location, 100);
    EXPECT_EQ(record.opacityStops[0].midpoint, 0);
    EXPECT_EQ(record.opacityStops[0].opacity, 0);
    // The 200 after the bad field is not picked up as the second stop's location.
    EXPECT_EQ(record.opacityStops[1].location, 0);

    // Out-of-range numbers are bad fields too, not wrapped values.
    record.parseOpacityStops("OpacityStops: 1 99999999999 5 6");
    // The previous call left 100 here, so this also shows that a bad field replaces the old value
    // with 0.
    EXPECT_EQ(record.opacityStops[0].location, 0);
    EXPECT_EQ(record.opacityStops[0].opacity, 0);
}

// Text with no '|' is refused as a whole, which leaves the smoothness at 1234. Once the separators
// are there, an unreadable third part does set it, to 0.
TEST(ColorGradient, TextWithoutSeparatorsKeepsSmoothness) {
    ColorGradientRecord record;
    record.smoothness = 1234;
    record.fromString("ColorStops: 1 0 32768 0 0 0 255 0 0");
    EXPECT_EQ(record.colorStopCount, 0u);
    EXPECT_EQ(record.smoothness, 1234);
    // Texts that are not a number, or lie far beyond 32 bits even before scaling by 65536.
    for (const char* bad : {"a|b|nonsense", "a|b|1e30", "a|b|-1e30", "a|b|nan"}) {
        record.fromString(bad);
        EXPECT_GE(record.smoothness, INT32_MIN) << bad;
    }
    record.fromString("a|b|nonsense");
    EXPECT_EQ(record.smoothness, 0);
}

TEST(ColorGradient, StopLimitAndReplacement) {
    ColorGradient gradient;
    // Starts at 1 because a new gradient already holds its default stop at location 0: 24 added
    // stops and that one make the 25 allowed.
    for (int i = 1; i < ColorGradient::kMaxStops; ++i)
        gradient.setColorStop(i * 100, {VTColor::fromRgb(i, 0, 0), 32768});
    ASSERT_EQ(gradient.colorStops().size(), 25u);
    // Location 100 is taken, so this replaces a stop and is allowed even when the gradient is
    // full.
    EXPECT_NO_THROW(gradient.setColorStop(100, {VTColor::fromRgb(9, 9, 9), 1000}));
    EXPECT_EQ(gradient.colorStops().at(100).midpoint, 1000);
    // A new location would be the 26th stop. The exception must leave the map as it was, which the
    // next two checks confirm.
    EXPECT_THROW(gradient.setColorStop(99999, {VTColor(), 32768}), ColorGradient::ColorGradientException);
    EXPECT_EQ(gradient.colorStops().size(), 25u);
    EXPECT_EQ(gradient.colorStops().count(99999), 0u);

    for (int i = 1; i < ColorGradient::kMaxStops; ++i)
        gradient.setOpacityStop(i, {i, 32768});
    // The limit counts stops, whatever their location; removing one makes room for the same call
    // to succeed.
    EXPECT_THROW(gradient.setOpacityStop(-1, {0, 0}), ColorGradient::ColorGradientException);
    gradient.removeOpacityStop(3);
    EXPECT_NO_THROW(gradient.setOpacityStop(-1, {0, 0}));
}

TEST(ColorGradient, RecordConversionsAndCopies) {
    ColorGradient gradient;
    gradient.setColorStop(65536, {VTColor::fromRgb(255, 0, 0), 20000});
    gradient.setOpacityStop(30000, {100, 32768});
    gradient.smoothness = 500;
    ColorGradientRecord record;
    gradient.toRecord(record);
    // The default stop at 0 is still there beside the added one. The record lists stops by rising
    // location, so index 1 is the stop at 65536.
    ASSERT_EQ(record.colorStopCount, 2u);
    EXPECT_EQ(record.colorStops[1].location, 65536);
    EXPECT_EQ(record.colorStops[1].midpoint, 20000);
    EXPECT_EQ(record.smoothness, 500);

    ColorGradient back;
    back.fromRecord(record);
    EXPECT_EQ(back.colorStops().size(), 2u);
    EXPECT_EQ(back.opacityStops().size(), 2u);
    EXPECT_EQ(back.smoothness, 500);

    // fromRecord of an empty record is empty; a copy of that gets the defaults back.
    ColorGradient empty;
    // Replaces the contents, so even the default stops of the new gradient go.
    empty.fromRecord(ColorGradientRecord());
    EXPECT_TRUE(empty.colorStops().empty());
    EXPECT_TRUE(empty.opacityStops().empty());
    ColorGradient copy(empty);
    ASSERT_EQ(copy.colorStops().size(), 1u);
    EXPECT_EQ(copy.colorStops().at(0).color, VTColor(0, 0, 0, 255, 0));
    ASSERT_EQ(copy.opacityStops().size(), 1u);
    EXPECT_EQ(copy.opacityStops().at(0).opacity, 65536);

    // clear keeps the smoothness.
    record.clear();
    EXPECT_EQ(record.colorStopCount, 0u);
    EXPECT_EQ(record.smoothness, 500);
}
