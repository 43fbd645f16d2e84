/*
 * Checks the electric arc effect without rendering it: the parameter table, the derived sizes and
 * output rectangle, the upgrade of seeds and the placement of arcs along the edge of a mask. Sizes
 * are derived in a chain, from the picture's diagonal to the arc length, from there to the
 * thickness and on to the glow, so a change early in the chain shows up in several numbers. The
 * placement tests run the arc code directly on small masks, fill a bolt generator with paths and
 * then look at the paths or at the progress reported.
 */
#include "effects/electrify/ElectrifyFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/electrify/ElectrifyArcs.h"
#include "effects/electrify/ElectrifySettings.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace lustrane;

namespace {

TEST(ElectrifyFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<ElectrifyFilter>();
    const test::ParameterRow rows[] = {
        {fourCC("ELas"), QVariant::String, QStringLiteral("25 1179869540"), "Arc Spacing"},
        {fourCC("ELal"), QVariant::String, QStringLiteral("35 1179869540"), "Arc Length"},
        {fourCC("ELth"), QVariant::Int, 40, "Arc Thickness"},
        {fourCC("ELja"), QVariant::Int, 60, "Jaggedness"},
        {fourCC("ELbr"), QVariant::Int, 60, "Branching"},
        {fourCC("ELbs"), QVariant::Int, 60, "Branch Spread"},
        {fourCC("ELrf"), QVariant::Bool, true, "Radiate from center"},
        {fourCC("ELrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("ELgw"), QVariant::Int, 25, "Glow Width"},
        {fourCC("ELop"), QVariant::Int, 50, "Glow Opacity"},
        {fourCC("ELic"), QVariant::String, map.value(fourCC("ELic")), "Inner Color"},
        {fourCC("ELoc"), QVariant::String, map.value(fourCC("ELoc")), "Outer Color"},
    };
    // Fails when a parameter is added without a row above, which the row comparison alone would
    // not notice.
    EXPECT_EQ(test::ownKeyCount(ElectrifyFilter::kCode), 12);
    test::expectParameterRows(ElectrifyFilter::kCode, rows);
    const EffectParameterReader read(map, Rect(0, 0, 10, 10), 1.0);
    // The two colour rows take their expected text from the map itself, so the actual defaults are
    // checked here.
    EXPECT_EQ(read.color(ElectrifyFilter::kInnerColor), VTColor::fromRgb(255, 255, 255));
    EXPECT_EQ(read.color(ElectrifyFilter::kOuterColor), VTColor::fromRgb(0, 0, 255));
}

TEST(ElectrifyFilterTest, ThicknessAndOutputRect) {
    ElectrifyFilter filter;
    const Rect whole(0, 0, 1000, 1000);
    struct Case {
        const char* name;
        std::int32_t key;
        QVariant value;
        double scale;
        double thickness;
        int grow;
    };
    // Thickness is 0.04 × length at the default of 40, but never below 2, and the glow is 2.5 ×
    // thickness at the default of 25. The defaults grow by 395.98 + 39.598, rounded up to 436.
    // Thin arcs would be 0.4 wide, are raised to 2 and so grow by 395.98 + 5, rounded up to 401.
    // At scale 4 the fixed length gives 400 / 4 + 2.5 × 16 = 140.
    const Case cases[] = {
        // 35 % × 0.8 of the diagonal 1414.21 = 395.98; thickness 15.839; glow 39.598.
        {"defaults", 0, {}, 1.0, 15.8392, 436},
        {"no glow", ElectrifyFilter::kGlowWidth, 0, 1.0, 15.8392, 396},
        {"thin arcs stay 2 wide", ElectrifyFilter::kThickness, 1, 1.0, 2.0, 401},
        // Fixed 400 pixels: the length term shrinks with the scale, the glow does not.
        {"fixed length at scale 4", ElectrifyFilter::kLength, QStringLiteral("400 1179870840"), 4.0, 16.0,
         140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<ElectrifyFilter>();
        // A key of 0 marks the case that keeps all defaults.
        if (c.key)
            map.insert(c.key, c.value);
        EXPECT_NEAR(arcThicknessPixels(map, whole), c.thickness, 1e-3);
        EXPECT_EQ(filter.outputRectForInput(whole, whole, c.scale, map), whole.inflated(c.grow));
    }
    const ElectrifySettings s = ElectrifySettings::read(test::ownDefaults<ElectrifyFilter>(), whole);
    // 25 % × 0.3 of the same diagonal of 1414.21.
    EXPECT_NEAR(s.spacing, 106.066, 1e-3);
    EXPECT_NEAR(s.length, 395.980, 1e-3);
    EXPECT_NEAR(s.glowRadius, 39.598, 1e-3);
}

TEST(ElectrifyFilterTest, OlderSettingsGiveTheirSeed) {
    ElectrifyFilter filter;
    for (bool withSeed : {true, false}) {
        SCOPED_TRACE(withSeed);
        // Starts empty rather than with the defaults, so both keys found afterwards were either
        // put in by the test or added by the fix-up. Without a seed both exist and the effect's
        // own is 0.
        ParameterMap map;
        if (withSeed)
            map.insert(keys::RandomSeed, 9);
        filter.fixUpParameters(map, "Electrify");
        EXPECT_TRUE(map.contains(ElectrifyFilter::kSeed));
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        EXPECT_EQ(map.value(ElectrifyFilter::kSeed).toInt(), withSeed ? 9 : 0);
    }
}

// Records every fraction it is given.
struct Recorder : ProgressUpdateSink {
    std::vector<double> fractions;
    void update(double fraction) override { fractions.push_back(fraction); }
};

TEST(ElectrifyArcsTest, GridAndProgressFollowTheCells) {
    // Partial cells count: 100 / 30 = 3.33 gives 4 columns and 50 / 30 = 1.67 gives 2 rows. The
    // rectangle is measured in cells, not pixels.
    EXPECT_EQ(arcGrid(Rect(0, 0, 100, 50), 30), Rect(0, 0, 4, 2));
    SingleChannelImage<uchar> shape(Rect(0, 0, 100, 50));
    shape.fill(255);
    BoltGenerator generator(shape.bounds(), 60, 60, 60, 3.0);
    Recorder progress;
    // The last two numbers are the start and end of the progress range given to this step.
    placeArcs(false, 30.0, 4.0, 40.0, 1, shape, generator, DummyAbortTester(), &progress, 0.05, 0.4);
    // One report per row of cells, made before the row is done: 0.05, then 0.05 + 0.35 / 2 =
    // 0.225. The end value of 0.4 is not reported by this step.
    ASSERT_EQ(progress.fractions.size(), 2u);
    EXPECT_DOUBLE_EQ(progress.fractions[0], 0.05);
    EXPECT_DOUBLE_EQ(progress.fractions[1], 0.225);
    // The border of a full mask is its edge: every cell but the inner ones holds some of it.
    EXPECT_FALSE(generator.paths.empty());
}

TEST(ElectrifyArcsTest, SeedsWrapAsUnsignedArithmetic) {
    // Seed plus column plus row times width: 1 + 10 + 20 × 100 = 2011.
    EXPECT_EQ(arcSeed(1, 10, 20, 100), 2011);
    // One past the largest int wraps to the smallest. Signed overflow is undefined in C++, so the
    // sum has to be made in unsigned arithmetic; the smallest value is written as a subtraction
    // because 2147483648 does not fit an int.
    EXPECT_EQ(arcSeed(2147483647, 1, 0, 100), std::int32_t(-2147483647 - 1));
    EXPECT_EQ(arcSeed(5, 0, 30000, 100000), static_cast<std::int32_t>(5u + 30000u * 100000u));
}

// An anti-aliased disc; the 16-bit one is the 8-bit one widened as a host widens it.
template <class T> std::unique_ptr<SingleChannelImage<T>> softDisc(const Rect& bounds, double radius) {
    auto mask = std::make_unique<SingleChannelImage<T>>(bounds);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const double d = std::hypot(x - 40.0, y - 30.0);
            // Coverage falls from full to none over one pixel around the radius. For radius 20, a
            // distance of 19.5 gives 255, a distance of 20 gives 128 and one of 20.5 gives 0.
            const long v8 = std::lround(std::min(std::max(radius - d + 0.5, 0.0), 1.0) * 255.0);
            // Full coverage is 32768 in 16 bits, not 65535: 255 becomes 32768 and 128 becomes
            // 16448.
            mask->at(x, y) = T(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
        }
    return mask;
}

// Where the arcs leave the shape: the pixel-centred starts of the main arcs
// (their branches start anywhere along them).
std::vector<std::pair<double, double>> starts(const BoltGenerator& g) {
    std::vector<std::pair<double, double>> s;
    // The empty check must come first, since front() on an empty path is undefined. Comparing with
    // 0.5 exactly is sound because 0.5 has an exact binary form. The order of the paths is kept,
    // so comparing two results compares the order of placement too.
    for (const BoltPath& path : g.paths)
        if (!path.empty() && path.front().x - std::floor(path.front().x) == 0.5 &&
            path.front().y - std::floor(path.front().y) == 0.5)
            s.emplace_back(path.front().x, path.front().y);
    return s;
}

TEST(ElectrifyArcsTest, EightAndSixteenBitMasksPlaceTheSameArcs) {
    const Rect bounds(0, 0, 80, 60);
    for (bool radiate : {false, true}) {
        SCOPED_TRACE(radiate);
        // Each run gets its own generator because paths collect in it. a and b differ only in mask
        // depth, c differs from a only in the seed.
        BoltGenerator a(bounds, 60, 60, 60, 3.0), b(bounds, 60, 60, 60, 3.0), c(bounds, 60, 60, 60, 3.0);
        placeArcs(radiate, 12.0, 3.0, 30.0, 1, *softDisc<uchar>(bounds, 20.0), a, DummyAbortTester(), nullptr,
                  0, 1);
        placeArcs(radiate, 12.0, 3.0, 30.0, 1, *softDisc<ushort>(bounds, 20.0), b, DummyAbortTester(),
                  nullptr, 0, 1);
        placeArcs(radiate, 12.0, 3.0, 30.0, 2, *softDisc<uchar>(bounds, 20.0), c, DummyAbortTester(), nullptr,
                  0, 1);
        EXPECT_FALSE(a.paths.empty());
        EXPECT_EQ(starts(a), starts(b));
        // Also keeps the line above from passing on nothing: if no start were ever found, all
        // lists would be empty and this check would fail.
        EXPECT_NE(starts(a), starts(c));
    }
}

} // namespace
