/*
 * Checks the bookkeeping behind parameters: four-character codes, the registry of definitions,
 * limits and saving rules, and the map that holds the values. The registry tests use a local
 * ParameterRegistry instead of the shared instance, so they start empty and do not disturb other
 * tests. Registration stores one definition for each key and records its owner, while a not-saved
 * marker belongs to the key alone and overrides all owners. The map tests cover how values are
 * set, ordered and read back with a fallback.
 */
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lustrane;

namespace {
// kA and kB serve as owning effects, kKey1 and kKey2 as parameter keys.
constexpr std::int32_t kA = fourCC("luaA");
constexpr std::int32_t kB = fourCC("luaB");
constexpr std::int32_t kKey1 = fourCC("AAk1");
constexpr std::int32_t kKey2 = fourCC("AAk2");
} // namespace

// Traced for "FiMO": F is 0x46, i 0x69, M 0x4D and O 0x4F, giving 0x46694D4F. The last character
// is the lowest byte, so "bcT0" and "bcT1" differ by exactly 1.
TEST(FourCC, PacksFirstCharacterIntoMostSignificantByte) {
    EXPECT_EQ(fourCC("FiMO"), 0x46694D4F);
    EXPECT_EQ(fourCC("FiMO"), 1181306191);
    EXPECT_EQ(fourCC("bcT0"), 1650676784);
    EXPECT_EQ(fourCC("bcT1"), 1650676785);
    EXPECT_EQ(fourCC("bbU0"), 1650611504);
    // Upper case sorts before lower case, so Lightning's code is the smallest.
    EXPECT_LT(fourCC("luLi"), fourCC("lubL"));
}

TEST(ParameterRegistry, UnknownKeyAnswersNothing) {
    ParameterRegistry r;
    // 0 is QVariant's id for an invalid type, so an unknown key cannot be mistaken for one with a
    // real type.
    EXPECT_EQ(r.parameterType(kKey1), 0);
    EXPECT_TRUE(r.parameterDisplayName(kKey1).isEmpty());
    EXPECT_FALSE(r.parameterDefault(kKey1).isValid());
    EXPECT_FALSE(r.isSavedParameter(kKey1, kA));
    EXPECT_FALSE(r.isSavedParameter(kKey1, 0));
    EXPECT_FALSE(r.hasNotSavedMarker(kKey1));
    EXPECT_TRUE(r.parameterKeysOfEffect(kA).isEmpty());
}

TEST(ParameterRegistry, LaterRegistrationReplacesDefinition) {
    ParameterRegistry r;
    r.registerParameter(kKey1, QVariant::Int, 3, "First", kA, true);
    r.registerParameter(kKey1, QVariant::Double, 2.5, "Second", kA, true);
    // 6 is QVariant's id for Double. Type, default and name all come from the second registration,
    // and the key still counts once.
    EXPECT_EQ(r.parameterType(kKey1), 6);
    EXPECT_EQ(r.parameterDefault(kKey1), QVariant(2.5));
    EXPECT_EQ(r.parameterDisplayName(kKey1), "Second");
    EXPECT_EQ(r.definitions().size(), 1);
}

TEST(ParameterRegistry, LimitsTravelWithTheDefinition) {
    ParameterRegistry r;
    EXPECT_FALSE(r.parameterLimits(kKey1).value.isBounded());
    EXPECT_EQ(r.parameterLimits(kKey1).scaleFactor, 1.0f);

    ParameterLimits limits;
    limits.value = {0.0, 1000.0};
    limits.fixedValue = {0.0, 20000.0};
    limits.scaleFactor = 0.1f;
    r.registerParameter(kKey1, QVariant::String, "50 1179869540", "Size", kA, true, limits);
    const ParameterLimits read = r.parameterLimits(kKey1);
    EXPECT_EQ(read.value, limits.value);
    EXPECT_EQ(read.fixedValue, limits.fixedValue);
    // Exact comparison of floats is fine here because the value is stored and read back, not
    // computed.
    EXPECT_EQ(read.scaleFactor, 0.1f);

    // A registration without limits drops the earlier ones.
    r.registerParameter(kKey1, QVariant::String, "50 1179869540", "Size", kA, true);
    EXPECT_FALSE(r.parameterLimits(kKey1).value.isBounded());
    EXPECT_EQ(r.parameterLimits(kKey1).scaleFactor, 1.0f);
}

// Each NaN case gives what 0 would give when clamped: 1 for 1..100, 5 for 5 and up, -3 for -3 and
// below, and 0 without limits. Infinite values go to the nearer end, and a range without limits
// returns a finite value unchanged.
TEST(ParameterRegistry, ValueRangeClampsToTheNearestValueInside) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        ValueRange range;
        double value;
        double expected;
    } cases[] = {
        {{1, 100}, 50, 50},   {{1, 100}, 0, 1},      {{1, 100}, 101, 100}, {{1, 100}, -inf, 1},
        {{1, 100}, inf, 100}, {{1, 100}, nan, 1},    {{}, nan, 0},         {{}, -7.5, -7.5},
        {{5, inf}, nan, 5},   {{-inf, -3}, nan, -3}, {{-inf, 3}, 9, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.range.clamp(c.value), c.expected)
            << c.range.low << ".." << c.range.high << " " << c.value;
    EXPECT_TRUE(ValueRange({0, 1}).isBounded());
    // One open end is enough to make a range unbounded.
    EXPECT_FALSE(ValueRange({0, inf}).isBounded());
}

TEST(ParameterRegistry, NotSavedMarkerIsPerKeyAcrossOwners) {
    ParameterRegistry r;
    r.registerParameter(kKey1, QVariant::Int, 0, "k", kA, true);
    EXPECT_TRUE(r.isSavedParameter(kKey1, kA));
    EXPECT_FALSE(r.isSavedParameter(kKey1, kB));
    // Registering the key as not saved for kB also stops it being saved for kA, although kA
    // registered it as saved. A shared key thus needs the same flag from all its owners.
    r.registerParameter(kKey1, QVariant::Int, 0, "k", kB, false);
    EXPECT_TRUE(r.hasNotSavedMarker(kKey1));
    EXPECT_FALSE(r.isSavedParameter(kKey1, kA));
    EXPECT_FALSE(r.isSavedParameter(kKey1, kB));
}

TEST(ParameterRegistry, CommonOwnerKeyIsSavedOnlyForOwnerZero) {
    ParameterRegistry r;
    r.registerParameter(keys::RandomSeed, QVariant::Int, 1, "Random Seed", 0, true);
    EXPECT_TRUE(r.isSavedParameter(keys::RandomSeed, 0));
    // Saved under owner 0 does not mean saved for each effect; the effect has to be an owner
    // itself.
    EXPECT_FALSE(r.isSavedParameter(keys::RandomSeed, kA));
}

TEST(ParameterRegistry, RepeatedRegistrationDoesNotGrowMarkersOrOwnerLists) {
    ParameterRegistry r;
    auto defineAll = [&] {
        r.registerParameter(kKey1, QVariant::Int, 0, "k1", kA, false);
        r.registerParameter(kKey2, QVariant::Int, 0, "k2", kA, true);
        r.registerParameter(kKey1, QVariant::Int, 0, "k1", kB, false);
    };
    // The first round sets the baseline. Fifty more rounds have to leave counts and order alone,
    // since effects register again each time a filter is created.
    defineAll();
    const int markers = r.notSavedMarkerCount();
    const int owned = r.effectKeyCount();
    const QList<std::int32_t> keysOfA = r.parameterKeysOfEffect(kA);
    for (int i = 0; i < 50; ++i)
        defineAll();
    EXPECT_EQ(r.notSavedMarkerCount(), markers);
    EXPECT_EQ(r.effectKeyCount(), owned);
    EXPECT_EQ(r.parameterKeysOfEffect(kA), keysOfA);
    EXPECT_EQ(keysOfA, (QList<std::int32_t>{kKey2, kKey1})); // most recent first
    EXPECT_TRUE(r.hasNotSavedMarker(kKey1));
    EXPECT_TRUE(r.isSavedParameter(kKey2, kA));
}

TEST(ParameterMap, FreshMapHoldsThreeEmptyLanguageMaps) {
    ParameterMap a = newParameterMap();
    ASSERT_EQ(a.size(), 3);
    for (std::int32_t key : {keys::LanguageNames, keys::LanguageCategories, keys::LanguageDescriptions}) {
        ASSERT_TRUE(a.contains(key));
        EXPECT_EQ(a.value(key).type(), QVariant::Map);
        EXPECT_TRUE(a.value(key).toMap().isEmpty());
    }
    ParameterMap b = newParameterMap();
    EXPECT_EQ(a, b);
    // Changing b has to leave a alone, so new maps share no state that a write could reach.
    setParameterValue(b, keys::LanguageNames, QString("x"));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.value(keys::LanguageNames).type(), QVariant::Map);
}

TEST(ParameterMap, SetValueReplacesOrAddsInKeyOrder) {
    ParameterMap map = newParameterMap();
    setParameterValue(map, keys::LanguageNames, 5);
    EXPECT_EQ(map.size(), 3);
    setParameterValue(map, keys::FilterMode, codes::BrickWall);
    setParameterValue(map, fourCC("AAAA"), 1);
    EXPECT_EQ(map.size(), 5);
    // Starting from the smallest value lets any first key but that one pass. The strict comparison
    // proves both ascending order and the absence of duplicates.
    std::int32_t previous = INT32_MIN;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        EXPECT_GT(it.key(), previous);
        previous = it.key();
    }
}

TEST(ParameterMap, TypedReadersConvertOrFallBack) {
    ParameterMap map;
    map.insert(1, 7);
    map.insert(2, QString("12"));
    map.insert(3, QString("x"));
    map.insert(4, QVariantMap());
    map.insert(5, QString("true"));
    map.insert(6, 0);
    EXPECT_EQ(parameterInt(map, 1), 7);
    EXPECT_EQ(parameterInt(map, 2), 12);
    // Text that is not a number counts as missing and gives the fallback, whereas "12" above is
    // converted.
    EXPECT_EQ(parameterInt(map, 3, -5), -5);
    EXPECT_EQ(parameterInt(map, 99, -5), -5);
    EXPECT_EQ(parameterText(map, 1), "7");
    EXPECT_EQ(parameterText(map, 4), "");
    EXPECT_TRUE(parameterBool(map, 5));
    // A stored 0 is a real value and reads as false; the fallback true applies only when the key
    // is absent, as in the next line.
    EXPECT_FALSE(parameterBool(map, 6, true));
    EXPECT_TRUE(parameterBool(map, 99, true));
    // The map has no FilterMode, and the answer is then 0.
    EXPECT_EQ(effectCodeOf(map), 0);
}
