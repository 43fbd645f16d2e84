/*
 * Checks the brick wall effect's parameter table, the upgrade of old settings and the path of the
 * random seed. Each test first calls defineParameters, since the lookups by effect code read what
 * is registered. The setting tests then build a map of defaults, let readSettingElement lay the
 * setting's text over it, and call fixUpParameters to turn the old keys and values into the
 * current ones. The read has to come before the fix-up, because the fix-up works on what the read
 * left in the map.
 */
#include "EffectFilterTestSupport.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

// Packs four characters into one key with the first in the highest byte: "BKys" is 0x42, 0x4B,
// 0x79, 0x73 and gives 0x424B7973. The text must hold at least four characters.
std::int32_t key4(const char* s) {
    // Going through unsigned char keeps a character above 127 from being sign-extended over the
    // higher bytes, and the shift by 24 is done unsigned so that it cannot overflow.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

// The defaults are looked up in the registry by effect code and not read from the filter passed
// in, so the parameters have to be defined first.
ParameterMap defaultsOf(const Filter& filter) {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(BrickWallFilter::kCode))
        map.insert(key, parameterDefault(key));
    (void)filter;
    return map;
}

TEST(BrickWallFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    BrickWallFilter filter;
    filter.defineParameters();
    struct Row {
        const char* key;
        int type;
        QVariant value;
        const char* name;
    };
    const Row rows[] = {
        {"BKys", QVariant::String, QStringLiteral("50 1179869540"), "Brick Height"},
        {"BKas", QVariant::Double, 2.75, "Aspect Ratio"},
        {"BPmo", QVariant::Int, fourCC("BPru"), "Brick Pattern"},
        {"BKco", QVariant::String, QStringLiteral("RGB: 200 100 25 "), "Brick Color"},
        {"BKgr", QVariant::Int, 20, "Mortar Thickness"},
        {"BKde", QVariant::Int, 20, "Mortar Depth"},
        {"BKgc", QVariant::String, QStringLiteral("RGB: 200 200 200 "), "Mortar Color"},
        {"MOfl", QVariant::Bool, false, "Flat mortar"},
        {"BKcv", QVariant::Int, 60, "Color Variation"},
        {"BKst", QVariant::Int, 25, "Surface Detail"},
        {"BKer", QVariant::Int, 25, "Edge Roughness"},
        {"BKhi", QVariant::Int, 0, "Highlight Brightness"},
        {"BKST", QVariant::Bool, false, "Seamless tile"},
        {"BKox", QVariant::String, QStringLiteral("0 1179869540"), "Horizontal Offset"},
        {"BKoy", QVariant::String, QStringLiteral("0 1179869540"), "Vertical Offset"},
        {"BKrs", QVariant::Int, 1, "Random Seed"},
    };
    const QList<std::int32_t> keys = parameterKeysOfEffect(BrickWallFilter::kCode);
    // The count equals the number of rows above, so a parameter added to the effect without a row
    // here is noticed, which the checks row by row cannot do.
    EXPECT_EQ(test::ownKeyCount(BrickWallFilter::kCode), 16);
    for (const Row& row : rows) {
        const std::int32_t key = key4(row.key);
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(keys.contains(key));
        EXPECT_EQ(parameterType(key), row.type);
        EXPECT_EQ(parameterDefault(key), row.value);
        // QVariant equality converts between number types, so int 20 equals double 20.0; the type
        // of the default needs a check of its own.
        EXPECT_EQ(parameterDefault(key).type(), row.value.type());
        EXPECT_EQ(parameterDisplayName(key), QString::fromLatin1(row.name));
        EXPECT_TRUE(isSavedParameter(key, BrickWallFilter::kCode));
    }
}

TEST(BrickWallFilterTest, UpgradesOlderSettings) {
    BrickWallFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        int pattern;
        QVariant color;
        int detail;
        QVariant seamless;
    };
    const int pBKst = BrickWallFilter::kSurfaceDetail;
    // Patterns were stored as an index: 1, 4 and 5 have codes of their own here, while 7, -1 and a
    // pattern code stored as a number fall back to BPru. Detail is halved toward zero: 51 gives
    // 25, -3 gives -1, and the default 25 gives 12 in the rows that store no detail. Without an
    // old fill colour the brick colour becomes an empty text.
    const Case cases[] = {
        {"index 4 without colour", test::settingParam(BrickWallFilter::kPattern, "4"), fourCC("BPen"), QString(), 12, false},
        {"detail 51, tile on", test::settingParam(pBKst, "51") + test::settingParam(BrickWallFilter::kLegacyTile, "1"), fourCC("BPru"),
         QString(), 25, true},
        {"negative detail", test::settingParam(pBKst, "-3"), fourCC("BPru"), QString(), -1, false},
        {"index 1 with colour", test::settingParam(BrickWallFilter::kPattern, "1") +
                                    test::settingParam(BrickWallFilter::kLegacyFillColor, "RGB: 1 2 3 "),
         fourCC("BPth"), QStringLiteral("RGB: 1 2 3 "), 12, false},
        {"index 5", test::settingParam(BrickWallFilter::kPattern, "5"), fourCC("BPdu"), QString(), 12, false},
        {"index 7", test::settingParam(BrickWallFilter::kPattern, "7"), fourCC("BPru"), QString(), 12, false},
        {"index -1", test::settingParam(BrickWallFilter::kPattern, "-1"), fourCC("BPru"), QString(), 12, false},
        {"code as int", test::settingParam(BrickWallFilter::kPattern, QString::number(fourCC("BPst"))), fourCC("BPru"),
         QString(), 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = defaultsOf(filter);
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "BrickWall", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "BrickWall");
        EXPECT_EQ(map.value(BrickWallFilter::kPattern).toInt(), c.pattern);
        EXPECT_EQ(map.value(BrickWallFilter::kBrickColor), c.color);
        EXPECT_EQ(map.value(BrickWallFilter::kSurfaceDetail).toInt(), c.detail);
        EXPECT_EQ(map.value(BrickWallFilter::kSeamless), c.seamless);
        // No 'RndS' in the setting: the seed becomes the empty value the lookup left.
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        EXPECT_FALSE(map.value(BrickWallFilter::kSeed).isValid());
    }
}

TEST(BrickWallFilterTest, SeedComesFromTheCommonKeyAndSeededKeysReplaceOldValues) {
    BrickWallFilter filter;
    filter.defineParameters();
    ParameterMap map = defaultsOf(filter);
    map.insert(keys::RandomSeed, 0);
    map.insert(BrickWallFilter::kLegacyTile, QStringLiteral("left over"));
    map.insert(BrickWallFilter::kLegacyFillColor, 5);
    QString log;
    ASSERT_TRUE(filter.readSettingElement("<setting>" + test::settingParam(keys::RandomSeed, "77") + "</setting>", "BrickWall",
                                          map, log));
    // Checked before the fix-up, so it is the reader that replaced the left-over values. The
    // setting names neither key, and a stale value would otherwise pass for one the setting had
    // stored.
    EXPECT_EQ(map.value(BrickWallFilter::kLegacyTile), QVariant(false));
    EXPECT_EQ(map.value(BrickWallFilter::kLegacyFillColor), QVariant(QString()));
    filter.fixUpParameters(map, "BrickWall");
    EXPECT_EQ(map.value(BrickWallFilter::kSeed).toInt(), 77);

    // A failing base reader passes its answer through; the seeded keys stay.
    ParameterMap bad = defaultsOf(filter);
    // A keyid of "x" is not a number, which makes the read fail.
    EXPECT_FALSE(filter.readSettingElement("<setting><param keyid=\"x\">1</param></setting>", "BrickWall", bad, log));
    EXPECT_TRUE(bad.contains(BrickWallFilter::kLegacyTile));
    EXPECT_TRUE(bad.contains(BrickWallFilter::kLegacyFillColor));
}

} // namespace
