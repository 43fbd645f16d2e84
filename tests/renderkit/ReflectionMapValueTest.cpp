/*
 * Pins down the text form of a reflection map setting: mode, factory flag, strength, blur and file
 * name, joined by a three-character separator. Values are formatted, parsed back and compared,
 * then damaged texts are parsed to fix what each field falls back to. The display name is not part
 * of the text.
 */
#include "renderkit/reflection/ReflectionMapValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

TEST(ReflectionMapValueTest, TextFormRoundTrips) {
    ReflectionMapValue v;
    v.mode = 1;
    v.factory = true;
    v.strength = 50;
    v.blur = 50;
    v.fileName = QStringLiteral("Indoor - Office Space.jpg");
    EXPECT_EQ(QStringLiteral("1*^*1*^*50*^*50*^*Indoor - Office Space.jpg"), formatReflectionMapValue(v));

    v.factory = false;
    v.strength = 33.3333333;
    v.blur = 0.5;
    // Numbers are written with six significant digits, so 33.3333333 comes back as 33.3333;
    // formatting the parsed value again must give the same text.
    const QString text = formatReflectionMapValue(v);
    EXPECT_EQ(QStringLiteral("1*^*0*^*33.3333*^*0.5*^*Indoor - Office Space.jpg"), text);
    const ReflectionMapValue back(text);
    EXPECT_EQ(1, back.mode);
    EXPECT_FALSE(back.factory);
    EXPECT_DOUBLE_EQ(33.3333, back.strength);
    EXPECT_DOUBLE_EQ(0.5, back.blur);
    EXPECT_EQ(v.fileName, back.fileName);
    EXPECT_EQ(text, formatReflectionMapValue(back));
}

TEST(ReflectionMapValueTest, ParsingFallsBackFieldByField) {
    // A bad field does not spoil the others: 7 reads as true, abc as 0, and the sixth field is
    // ignored.
    ReflectionMapValue v = parseReflectionMapValue(QStringLiteral("1*^*7*^*abc*^*12.5*^*map.jpg*^*extra"));
    EXPECT_EQ(1, v.mode);
    EXPECT_TRUE(v.factory);
    EXPECT_EQ(0.0, v.strength);
    EXPECT_EQ(12.5, v.blur);
    EXPECT_EQ(QStringLiteral("map.jpg"), v.fileName);

    // Fewer than five fields clear everything, the display name too.
    v.displayName = QStringLiteral("shown");
    parseReflectionMapValue(QStringLiteral("1*^*0*^*25*^*10"), v);
    EXPECT_EQ(0, v.mode);
    EXPECT_FALSE(v.factory);
    EXPECT_EQ(0.0, v.strength);
    EXPECT_EQ(0.0, v.blur);
    EXPECT_TRUE(v.fileName.isEmpty());
    EXPECT_TRUE(v.displayName.isEmpty());

    // A complete text keeps the display name.
    v.displayName = QStringLiteral("shown");
    // The empty text after the last separator still counts as the fifth field, so this is complete
    // although its mode is unreadable and its file name empty.
    parseReflectionMapValue(QStringLiteral("x*^*1*^*2*^*3*^*"), v);
    EXPECT_EQ(0, v.mode);
    EXPECT_TRUE(v.fileName.isEmpty());
    EXPECT_EQ(QStringLiteral("shown"), v.displayName);

    EXPECT_EQ(0, ReflectionMapValue(QString()).mode);
}

TEST(ReflectionMapValueTest, SeparatorInsideTheFileNameDoesNotSurvive) {
    ReflectionMapValue v;
    v.mode = 1;
    v.fileName = QStringLiteral("a*^*b.jpg");
    // The name splits into a fifth field "a" and a sixth, "b.jpg", which parsing drops.
    EXPECT_EQ(QStringLiteral("a"), ReflectionMapValue(formatReflectionMapValue(v)).fileName);
}

TEST(ReflectionMapValueTest, DisplayNameDropsTheExtension) {
    EXPECT_EQ(QStringLiteral("Sky"), reflectionMapDisplayName(QStringLiteral("Sky.jpg")));
    EXPECT_EQ(QStringLiteral("a.b"), reflectionMapDisplayName(QStringLiteral("a.b.jpg")));
    // A dot in first place does not start an extension; otherwise the name would become empty.
    EXPECT_EQ(QStringLiteral(".hidden"), reflectionMapDisplayName(QStringLiteral(".hidden")));
    EXPECT_EQ(QStringLiteral("plain"), reflectionMapDisplayName(QStringLiteral("plain")));
}
