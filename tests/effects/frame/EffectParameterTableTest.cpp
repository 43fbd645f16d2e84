/*
 * Tests the parameter tables of the effects from both ends: that the registry holds what each row
 * says, and that EffectParameterReader applies a row's range, fallback, factor and minimum to
 * stored values. The first test walks through the tables of the effects in the umbrella. The
 * reader tests use a probe effect with a small table of its own, whose rows the fixture registers
 * before each test; a test then fills a map, wraps it in a reader and compares what comes back.
 * Values that are missing, unreadable or out of range get the closest attention.
 */
#include "effects/EffectFilters.h"
#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/frame/EffectFilter.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/wood/WoodRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColor.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lustrane;

namespace {

// Not a number and infinity can reach the reader as stored doubles; comparisons with the first are
// always false, so a plain clamp could let it through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Both ends are inclusive, so a range lies inside itself and a slider may offer exactly what the
// render accepts.
bool inside(const ValueRange& outer, const ValueRange& inner) {
    return outer.low <= inner.low && inner.high <= outer.high;
}

// Every row of every effect's table is what the registry holds for its key, in the table's order.
TEST(EffectParameterTable, RowsAreRegisteredAsTheTableSays) {
    registerEffectFilters(); // undoes any test's variant of an effect
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    ASSERT_TRUE(umbrella);
    // Counts the effects that have a table with rows, for comparison with the registry's count at
    // the end.
    int tables = 0;
    for (auto it = umbrella->effects().constBegin(); it != umbrella->effects().constEnd(); ++it) {
        const auto* effect = dynamic_cast<const EffectFilter*>(it.value().get());
        ASSERT_TRUE(effect) << it.key();
        EXPECT_EQ(effect->effectCode(), it.key());
        const ParameterTable& table = effect->parameterTable();
        tables += table.count > 0;

        // Also contains the umbrella's common keys at this point; they are taken out after the
        // rows have been visited.
        QList<std::int32_t> owned = parameterKeysOfEffect(it.key());
        QList<std::int32_t> rows;
        for (const ParameterSpec& row : table) {
            SCOPED_TRACE(row.name);
            rows.prepend(row.key); // the registry lists the newest first
            EXPECT_EQ(parameterType(row.key), parameterTypeOf(row.kind));
            EXPECT_EQ(parameterDefault(row.key), row.defaultValue.value(row.kind));
            // The type is compared separately because QVariant's equality converts between
            // numbers: an int 25 equals a double 25.0.
            EXPECT_EQ(parameterDefault(row.key).userType(), parameterTypeOf(row.kind));
            EXPECT_EQ(parameterDisplayName(row.key), QString::fromLatin1(row.name));
            EXPECT_TRUE(isSavedParameter(row.key, it.key()));
            // A key that several effects share (the bevel keys) finds one of their rows, which
            // must then say the same as this one.
            const ParameterSpec* indexed = findParameterSpec(row.key);
            // The lines that follow dereference the result, so the test cannot go on without it.
            ASSERT_TRUE(indexed);
            EXPECT_STREQ(indexed->name, row.name);
            EXPECT_EQ(indexed->kind, row.kind);
            EXPECT_EQ(indexed->defaultValue.value(indexed->kind), row.defaultValue.value(row.kind));
            EXPECT_EQ(indexed->limits().value, row.limits().value);
            EXPECT_EQ(indexed->limits().fixedValue, row.limits().fixedValue);
            // Compares addresses, not contents. If a key stood twice in one table, find could
            // return only one of the two rows and the check would fail for the other.
            EXPECT_EQ(table.find(row.key), &row);

            const ParameterLimits limits = parameterLimits(row.key);
            const ParameterLimits expected = row.limits();
            EXPECT_EQ(limits.value, expected.value);
            EXPECT_EQ(limits.fixedValue, expected.fixedValue);
            EXPECT_EQ(limits.scaleFactor, expected.scaleFactor);

            // The render takes at least what the panel offers, and starts inside it.
            EXPECT_TRUE(inside(limits.value, {row.slider.travel.low, row.slider.travel.high}));
            // These two kinds can be stored as a fixed number of pixels, which has a range of its
            // own beside the adaptive one.
            if (row.kind == ParameterKind::Size || row.kind == ParameterKind::DistanceDirection) {
                EXPECT_TRUE(inside(limits.fixedValue, {row.slider.fixed.low, row.slider.fixed.high}));
            }
            const QVariant value = parameterDefault(row.key);
            if (row.kind == ParameterKind::Integer || row.kind == ParameterKind::Number) {
                EXPECT_TRUE(limits.value.contains(value.toDouble()));
            }
            if (row.kind == ParameterKind::Choice) {
                EXPECT_TRUE(row.choiceList.contains(value.toInt()));
                // The fallback has to be a listed choice itself, or reading an unknown value would
                // give another unknown value.
                EXPECT_TRUE(row.choiceList.contains(row.choiceList.fallback));
            }
            if (row.kind == ParameterKind::Size) {
                // Brushed Metal's brush size is open above: its render refuses a patch that the
                // memory cannot hold, as out of memory, instead.
                EXPECT_EQ(limits.value.isBounded(), row.key != BrushedMetalFilter::kBrushSize);
                EXPECT_TRUE(limits.fixedValue.isBounded());
                // The mode in the default's text decides which of the two ranges the value has to
                // lie in.
                const ScaledValue v = parseScaledValue(value.toString());
                EXPECT_TRUE(
                    (v.mode == ScaledValue::kFixed ? limits.fixedValue : limits.value).contains(v.value));
                // The factor is multiplied into adaptive sizes, so zero would make each of them
                // vanish.
                EXPECT_GT(row.sizeFactor, 0.0f);
            } else {
                EXPECT_EQ(limits.scaleFactor, 1.0f);
            }
        }
        // The effect's own keys and no others beyond the umbrella's common ones.
        for (std::int32_t common :
             {keys::FilterMode, keys::ScalingMode, keys::SettingModified, keys::UserSetting})
            owned.removeOne(common);
        // Compares contents and order together. An extra key, a missing one or one registered
        // twice makes the lists differ.
        EXPECT_EQ(owned, rows) << it.key();
    }
    int rendering = 0;
    // renders is a bool and adds 0 or 1, so the sum is the number of effects that render.
    for (const EffectIdentity& identity : registeredEffects())
        rendering += identity.renders;
    EXPECT_EQ(tables, rendering);
}

// A default can be given as a function as well as a value; the last case below passes this one's
// address and expects the text it returns.
QString madeText() {
    return QStringLiteral("made");
}

TEST(EffectParameterTable, DefaultsAreWrittenForTheirKind) {
    using K = ParameterKind;
    // A default as written in a table, the kind of its row and the value expected from the two.
    // The kind decides the type: the same 25 becomes an int for Integer and a double for Number.
    // The mode words FSad and FSfx are replaced by their numbers, so "0.1 FSad" becomes "0.1
    // 1179869540".
    struct Case {
        ParameterDefault given;
        K kind;
        QVariant expected;
    } cases[] = {
        {true, K::Bool, true},
        {25, K::Integer, 25},
        {25, K::Number, 25.0},
        {2.75, K::Number, 2.75},
        {"50 FSad", K::Size, ScaledValue(ScaledValue::kAdaptive, 50).toString()},
        {"12.5 FSfx", K::Size, ScaledValue(ScaledValue::kFixed, 12.5).toString()},
        {"0.1 FSad", K::Size, QStringLiteral("0.1 1179869540")},
        {"plain", K::Text, QStringLiteral("plain")},
        {Rgb{200, 100, 25}, K::Colour, colorToString(VTColor::fromRgb(200, 100, 25))},
        {&madeText, K::Lighting, QStringLiteral("made")},
    };
    for (const Case& c : cases) {
        const QVariant value = c.given.value(c.kind);
        EXPECT_EQ(value, c.expected) << c.expected.toString().toStdString();
        // Catches a value of the wrong type that would still compare equal after conversion.
        EXPECT_EQ(value.userType(), c.expected.userType()) << c.expected.toString().toStdString();
    }
}

// ---- the reader's table overloads

constexpr std::int32_t kEffectParameterTableProbeCode = fourCC("luRd");
constexpr std::int32_t kCount = fourCC("RDct");
constexpr std::int32_t kOpenCount = fourCC("RDoc");
constexpr std::int32_t kAmount = fourCC("RDam");
constexpr std::int32_t kMode = fourCC("RDmo");
constexpr std::int32_t kCell = fourCC("RDce");
constexpr std::int32_t kReach = fourCC("RDre");
// Has no row in the table below, so the reader has no range to apply: a stored -3 comes back as
// -3.
constexpr std::int32_t kUnlisted = fourCC("RDun");
constexpr std::int32_t kModes[] = {fourCC("RDm1"), fourCC("RDm2"), fourCC("RDm3")};

// The first braces after the name give what the render accepts, the second what the slider offers.
// With four numbers, the first pair is for adaptive values and the second for fixed ones. Count
// therefore accepts 2 to 100 while its slider stops at 50. Cell ends with a factor of 0.1 and a
// minimum of 2 pixels.
const ParameterSpec kProbeRows[] = {
    {kCount, ParameterKind::Integer, 10, "Count", nullptr, {2, 100}, {2, 50}},
    {kOpenCount, ParameterKind::Integer, 0, "Open Count"},
    {kAmount, ParameterKind::Number, 0.5, "Amount", nullptr, {0.1, 8}, {1, 4}},
    {kMode,
     ParameterKind::Choice,
     kModes[0],
     "Mode",
     nullptr,
     {},
     {},
     1.0f,
     0.0f,
     choices(kModes, kModes[2])},
    {kCell, ParameterKind::Size, "10 FSad", "Cell", nullptr, {0, 200, 0, 3000}, {1, 100, 1, 999}, 0.1f, 2.0f},
    {kReach, ParameterKind::DistanceDirection, "", "Reach", nullptr, {0, 100, 0, 5000}, {0, 100, 0, 999}},
};

// An effect made just to bring kProbeRows into the registry. The base class wants a pipeline type
// and gets Wood's, but no test here renders with it.
class ReaderProbe : public EffectFilterWith<WoodRenderPipeline> {
public:
    ReaderProbe() : EffectFilterWith(kEffectParameterTableProbeCode, kProbeRows) {}
    QString shortName() const override { return QStringLiteral("ReaderProbe"); }
};

// Registers the probe's rows before each test. The probe itself is gone when SetUp returns; the
// reader finds the rows by their keys. The probe is never added to the effects, so the umbrella
// does not contain it.
class ReaderTable : public ::testing::Test {
protected:
    void SetUp() override {
        ReaderProbe probe;
        probe.defineParameters();
    }
    // A 300 × 400 basis: the diagonal is 500.
    const Rect basis{0, 0, 300, 400};
};

// A missing or unreadable number reads as 0 and is then clamped, so Count gives its lower limit 2
// and not its default 10. Not a number gives the lower limit as well, or 0 where there is no
// range. Infinity gives the upper limit. 7.5 is rounded to 8, and 1e12 without a range stops at
// the largest int.
TEST_F(ReaderTable, NumbersComeBackInsideTheirRow) {
    struct Case {
        std::int32_t key;
        QVariant stored; // invalid: missing from the map
        double expected;
    } cases[] = {
        {kCount, 40, 40},
        {kCount, 1, 2},
        {kCount, -7, 2},
        {kCount, 250, 100},
        {kCount, 70, 70}, // past the slider, inside what renders
        {kCount, QString("12"), 12},
        {kCount, QString("x"), 2},
        {kCount, QVariant(), 2},
        {kCount, kNaN, 2},
        {kCount, kInf, 100},
        {kCount, 7.5, 8},
        {kCount, 1e12, 100},
        {kOpenCount, -5, -5},
        {kOpenCount, 1e12, std::numeric_limits<int>::max()},
        {kOpenCount, kNaN, 0},
        {kAmount, 2.5, 2.5},
        {kAmount, 0.0, 0.1},
        {kAmount, 9.0, 8},
        {kAmount, kNaN, 0.1},
        {kAmount, -kInf, 0.1},
        {kAmount, QVariant(), 0.1},
        {kUnlisted, -3, -3},
    };
    for (const Case& c : cases) {
        ParameterMap map;
        // An invalid value is left out of the map, so the reader meets a key that is really
        // absent.
        if (c.stored.isValid())
            map.insert(c.key, c.stored);
        const EffectParameterReader r(map, basis, 1.0);
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Amount is the one fractional parameter among the cases; the others go through integer,
        // which rounds.
        if (c.key == kAmount)
            EXPECT_EQ(r.number(c.key), c.expected);
        else
            EXPECT_EQ(r.integer(c.key), c.expected);
    }
}

// The fallback is kModes[2] while the row's default is kModes[0], so the cases can tell the two
// apart. A missing value takes the fallback too, and text is not read as a code even when it
// spells a listed one.
TEST_F(ReaderTable, AnUnknownChoiceReadsAsTheFallback) {
    struct Case {
        QVariant stored;
        std::int32_t expected;
    } cases[] = {
        {kModes[0], kModes[0]}, {kModes[1], kModes[1]},  {kModes[2], kModes[2]},
        {7, kModes[2]},         {QVariant(), kModes[2]}, {QString("RDm1"), kModes[2]},
    };
    for (const Case& c : cases) {
        ParameterMap map;
        if (c.stored.isValid())
            map.insert(kMode, c.stored);
        EXPECT_EQ(EffectParameterReader(map, basis, 1.0).choice(kMode), c.expected) << c.stored.toInt();
    }
}

// A size is clamped to its mode's range, turned into pixels, divided by the render scale and
// raised to the minimum. Adaptive 1 gives 1 % of 0.1 × 500 = 0.5, raised to 2. Fixed 3 at scale 2
// gives 1.5, raised to 2 in render pixels, but stays 3 at full size.
TEST_F(ReaderTable, SizesUseTheRowsFactorRangeAndMinimum) {
    // The numbers that follow a stored value and name its mode, adaptive here and fixed on the
    // next line.
    const QString adaptive = QStringLiteral(" 1179869540");
    const QString fixed = QStringLiteral(" 1179870840");
    struct Case {
        QString stored;
        double scale;
        float expected;     // render pixels
        float expectedFull; // full-size pixels
    } cases[] = {
        // 10 % of 0.1 × 500.
        {"10" + adaptive, 1.0, 5.0f, 5.0f},      {"10" + adaptive, 2.0, 2.5f, 5.0f},
        {"200" + adaptive, 1.0, 100.0f, 100.0f}, {"900" + adaptive, 1.0, 100.0f, 100.0f}, // clamped to 200 %
        {"1" + adaptive, 1.0, 2.0f, 2.0f},                                                // the minimum
        {"-40" + adaptive, 1.0, 2.0f, 2.0f},     {"nan" + adaptive, 1.0, 2.0f, 2.0f},
        {"64" + fixed, 1.0, 64.0f, 64.0f},       {"64" + fixed, 4.0, 16.0f, 64.0f},
        {"9000" + fixed, 1.0, 3000.0f, 3000.0f}, {"3" + fixed, 2.0, 2.0f, 3.0f},
        {"inf" + fixed, 1.0, 3000.0f, 3000.0f},
    };
    for (const Case& c : cases) {
        ParameterMap map;
        map.insert(kCell, c.stored);
        const EffectParameterReader r(map, basis, c.scale);
        SCOPED_TRACE(c.stored.toStdString() + " at " + std::to_string(c.scale));
        // size depends on the scale of the render, whereas fullSize must give the same result at
        // each scale: adaptive 10 is 5 and 2.5 for the first, but 5 both times for the second.
        EXPECT_FLOAT_EQ(r.size(kCell), c.expected);
        EXPECT_FLOAT_EQ(r.fullSize(kCell), c.expectedFull);
    }
    // A missing or unreadable size is the parser's 50 %.
    EXPECT_FLOAT_EQ(EffectParameterReader(ParameterMap(), basis, 1.0).size(kCell), 25.0f);
    ParameterMap clamped;
    clamped.insert(kCell, "900" + adaptive);
    // scaledValue returns the clamped setting itself, here 200 percent, before it is turned into
    // pixels.
    EXPECT_EQ(EffectParameterReader(clamped, basis, 1.0).scaledValue(kCell).value, 200.0);
}

// The number before the bar is the direction and passes through unchanged. The distance is clamped
// by the range of its own mode: adaptive 250 comes down to 100, fixed -8 goes up to 0.
TEST_F(ReaderTable, DistanceIsClampedPerModeAndDirectionKept) {
    ParameterMap map;
    map.insert(kReach, QStringLiteral("90|250 1179869540"));
    DistanceDirectionValue v = EffectParameterReader(map, basis, 1.0).distanceDirection(kReach);
    EXPECT_EQ(v.direction, 90.0);
    EXPECT_EQ(v.distance.value, 100.0);
    map.insert(kReach, QStringLiteral("45|-8 1179870840"));
    v = EffectParameterReader(map, basis, 1.0).distanceDirection(kReach);
    EXPECT_EQ(v.direction, 45.0);
    EXPECT_EQ(v.distance.mode, ScaledValue::kFixed);
    EXPECT_EQ(v.distance.value, 0.0);
}

// The overloads that name their range stay as they were: the row does not apply.
TEST_F(ReaderTable, NamedRangesStillWin) {
    ParameterMap map;
    map.insert(kCount, 250);
    map.insert(kCell, QStringLiteral("900 1179869540"));
    const EffectParameterReader r(map, basis, 1.0);
    // The row would have cut this to 100; the range in the call allows 250.
    EXPECT_EQ(r.integer(kCount, 0, 1000), 250);
    // 900 % of 0.1 × 500 is 450. The range and minimum come from the call, so the row's limit of
    // 200 is not applied, but its factor of 0.1 still is.
    EXPECT_FLOAT_EQ(r.size(kCell, ScaledValueRange{0, 1000, 0, 1000}, 0.0f), 450.0f);
}

} // namespace
