/*
 * Tests the icicles effect in two stages. The placement tests build edge runs by hand, pass them
 * to the sorting and placing functions and look at the resulting shapes, with no picture involved.
 * The render tests send a ramp picture and a block mask through the whole filter, once with 8-bit
 * and once with 16-bit samples, and compare buffers sample by sample or by counting changed rows.
 * Strip height, tiling and earlier renders must leave the result unchanged, which is why many
 * checks ask for exact equality.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/icicles/IciclesFilter.h"
#include "effects/icicles/IciclesPreparation.h"
#include "filter/values/ScaledValue.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "renderkit/shading/LightingValue.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreIcicles = test::RestoreEffect<IciclesFilter>;

// A flat lower edge at row bottom − 1 over columns [left, right).
EdgeRun iciclesFlatRun(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom) {
    // The bottom is exclusive, so a run with bottom 20 gets a profile of 19 in each column. Right
    // must not be less than left, or the unsigned cast asks for an enormous profile.
    EdgeRun run;
    run.bounds = Rect(left, top, right, bottom);
    run.depthProfile.assign(std::size_t(right - left), float(bottom - 1));
    return run;
}

// Settings in render pixels at scale 1, as the placement reads them.
void iciclesPrepare(IciclesPreparation& p, int density, double width, double length) {
    // Fills in the settings only. The caller still has to add the runs and set the widest width
    // before placing, because the density 0 rule depends on it.
    p.settings.width = p.settings.widthFull = width;
    p.settings.length = length;
    p.settings.iceHeight = 10.0;
    p.settings.density = density;
    p.settings.regularity = 12;
    p.settings.pointedness = 75;
    p.settings.seed = 3;
}

// Counts through the run index stored in each icicle. Runs without icicles keep their 0, so the
// result has one entry per run and can be compared as a whole.
std::vector<int> iciclesPerRun(const IciclesPreparation& p) {
    std::vector<int> counts(p.edges.runs.size(), 0);
    for (const IcicleShape& ic : p.icicles)
        ++counts[ic.run];
    return counts;
}

TEST(IciclesPlacementTest, CountsPerRun) {
    struct Case {
        const char* name;
        int density;
        double width, length;
        std::vector<int> runWidths;
        std::vector<int> counts;
    };
    // Traced for the last filled case of density 100: 90 / 20 + 0.5 is 5, so five slots, while 20
    // / 20 + 0.5 floors to 1. In the 5-pixel case 5 / 2 + 0.5 gives 3, and the 4-pixel run beside
    // it is skipped. At density 0 both runs of width 60 tie for widest and both get one.
    const Case cases[] = {
        // Density 0: only the widest runs carry one icicle each.
        {"density 0", 0, 10.0, 50.0, {60, 30, 60, 12}, {1, 0, 1, 0}},
        // Density 100: m = floor(w / W + ½) slots, all filled when m ≥ 2; one when m is 1.
        {"density 100", 100, 20.0, 50.0, {60, 20, 90}, {3, 1, 5}},
        // A run narrower than the icicle width still gets one when it is the widest.
        {"narrow widest", 0, 80.0, 50.0, {60}, {1}},
        {"runs under 5 px", 100, 2.0, 50.0, {4, 5}, {0, 3}},
        {"length 5 px or less", 100, 10.0, 5.0, {60}, {0}},
        {"width under a pixel", 100, 0.5, 50.0, {60}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IciclesPreparation p;
        iciclesPrepare(p, c.density, c.width, c.length);
        // Lays the runs side by side with gaps of 10 pixels and keeps the widest width up to date,
        // so no two runs share a column.
        std::int32_t x = 0;
        for (int w : c.runWidths) {
            p.edges.runs.push_back(iciclesFlatRun(x, x + w, 10, 20));
            p.widest = std::max(p.widest, w);
            x += w + 10;
        }
        placeIcicles(p, DummyAbortTester());
        EXPECT_EQ(iciclesPerRun(p), c.counts);
        // Whatever the count, an icicle stays within the columns of its run and ends below it.
        // Cases that expect no icicles pass through here without a check.
        for (const IcicleShape& ic : p.icicles) {
            const Rect& run = p.edges.runs[ic.run].bounds;
            EXPECT_GE(ic.rect.left, run.left);
            EXPECT_LE(ic.rect.right, run.right);
            EXPECT_GT(ic.rect.bottom, run.bottom);
        }
    }
}

// Placement draws from one seeded sequence, so a number spent on a skipped run would shift all the
// icicles after it.
TEST(IciclesPlacementTest, NarrowRunsDrawNoRandomNumber) {
    // The icicles of a later run are the same whether a 4-pixel run comes first or not.
    IciclesPreparation alone;
    iciclesPrepare(alone, 48, 10.0, 50.0);
    alone.edges.runs.push_back(iciclesFlatRun(100, 160, 10, 20));
    alone.widest = 60;
    IciclesPreparation after;
    iciclesPrepare(after, 48, 10.0, 50.0);
    // The narrow run is first in the list and also has the lower bottom, 30 against 20, so it
    // precedes the wide run in sorted order too.
    after.edges.runs.push_back(iciclesFlatRun(0, 4, 10, 30));
    after.edges.runs.push_back(iciclesFlatRun(100, 160, 10, 20));
    // Kept at 60 in both preparations, so that the extra run is the only difference between them.
    // The run index of the icicles does differ, 0 against 1, and is therefore not compared.
    after.widest = 60;
    placeIcicles(alone, DummyAbortTester());
    placeIcicles(after, DummyAbortTester());
    ASSERT_EQ(alone.icicles.size(), after.icicles.size());
    // Two empty lists would agree without showing anything, so at least one icicle is required.
    ASSERT_FALSE(alone.icicles.empty());
    for (std::size_t i = 0; i < alone.icicles.size(); ++i) {
        EXPECT_EQ(alone.icicles[i].rect, after.icicles[i].rect);
        EXPECT_EQ(alone.icicles[i].lengthCap, after.icicles[i].lengthCap);
    }
}

// The order of the runs decides which random numbers each one gets. If equal bottoms were left in
// the order of arrival, the icicles could change with the way the runs were collected.
TEST(IciclesPlacementTest, EqualBottomsTakeOneOrderWhateverTheyCameIn) {
    std::vector<EdgeRun> runs;
    // Even i gives left 0 and bottom 20, odd i left 10 and bottom 21, with tops 5, 4 and 3 in each
    // group. Three runs at a time thus agree in bottom and left, and the top alone can separate
    // them.
    for (int i = 0; i < 6; ++i)
        runs.push_back(iciclesFlatRun(10 * (i % 2), 10 * (i % 2) + 8, 5 - i / 2, 20 + (i % 2)));
    std::vector<EdgeRun> first = runs;
    sortIcicleRuns(first);
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 shuffle(5);
    for (int round = 0; round < 5; ++round) {
        std::vector<EdgeRun> again = runs;
        std::shuffle(again.begin(), again.end(), shuffle);
        sortIcicleRuns(again);
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(again[i].bounds, first[i].bounds) << round << " " << i;
    }
    // Lowest bottom first, then left, then top.
    const Rect expected[] = {Rect(10, 3, 18, 21), Rect(10, 4, 18, 21), Rect(10, 5, 18, 21),
                             Rect(0, 3, 8, 20),   Rect(0, 4, 8, 20),   Rect(0, 5, 8, 20)};
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(first[i].bounds, expected[i]) << i;
}

// Below the shape, which ends at row 50, there are 90 rows. The longest icicle of the fixed sizes
// is 60, so it has room to hang without being cut at the picture's edge.
const Rect kIciclesBounds(0, 0, 120, 140);
const Rect kIciclesShape(10, 10, 110, 50);

// An empty fixture that only carries the sample type; each typed test runs once for uchar and once
// for ushort.
template <class T> class IciclesRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(IciclesRender, SampleTypes);

// Fixed sizes are pixels at scale 1 and do not follow the picture's dimensions, so the row numbers
// in the tests below can be reasoned out from 60, 12 and 8.
ParameterMap fixedSizes() {
    ParameterMap parameters = test::effectDefaults<IciclesFilter>();
    parameters.insert(IciclesFilter::kMaximumLength, ScaledValue(ScaledValue::kFixed, 60).toString());
    parameters.insert(IciclesFilter::kWidth, ScaledValue(ScaledValue::kFixed, 12).toString());
    parameters.insert(IciclesFilter::kIceHeight, ScaledValue(ScaledValue::kFixed, 8).toString());
    return parameters;
}

// Rows [top, bottom) in which some pixel differs.
int iciclesChangedRows(const VTImageBuffer& a, const VTImageBuffer& b, int top, int bottom) {
    // A row adds one however many of its pixels differ, so the result measures vertical extent and
    // not area.
    int rows = 0;
    for (int y = top; y < bottom; ++y)
        rows += test::changedPixelsIn(a, b, Rect(a.bounds.left, y, a.bounds.right, y + 1)) > 0;
    return rows;
}

TYPED_TEST(IciclesRender, IciclesHangBelowTheShapeWhateverTheStrips) {
    using T = TypeParam;
    RestoreIcicles restore;
    const BufferPtr input = test::rampPicture<T>(kIciclesBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kIciclesBounds, kIciclesShape);
    for (bool entire : {false, true}) {
        SCOPED_TRACE(entire);
        ParameterMap parameters = fixedSizes();
        parameters.insert(IciclesFilter::kEntireSelection, entire);
        // The strip height of 100000 is far beyond the 140 rows, so this reference is rendered in
        // one go. Strips of 37 rows end at 37, 74 and 111, and the one at 74 falls where the
        // icicles hang.
        const BufferPtr whole =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kIciclesBounds);
        // Strips of a few rows and tiles that cut through the icicles.
        const BufferPtr tiled =
            test::renderTiled<T>(37, test::umbrella(), input, true, parameters, mask, kIciclesBounds);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        EXPECT_EQ(iciclesChangedRows(*whole, *input, 0, kIciclesShape.top - 10), 0);
        // Starts 5 rows below the shape, at row 55, so that changes close to the edge cannot pass
        // for icicles.
        EXPECT_GT(iciclesChangedRows(*whole, *input, kIciclesShape.bottom + 5, kIciclesBounds.bottom), 10);
    }
}

TYPED_TEST(IciclesRender, NoIcicleSettingsKeepTheCoatAlone) {
    using T = TypeParam;
    RestoreIcicles restore;
    const BufferPtr input = test::rampPicture<T>(kIciclesBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kIciclesBounds, kIciclesShape);
    struct Case {
        const char* name;
        std::int32_t key;
        QVariant value;
    };
    // Both values are at or below the limits that the placement refuses: a width under one pixel,
    // and a length of 5 or less.
    const Case cases[] = {
        {"width 0", IciclesFilter::kWidth, ScaledValue(ScaledValue::kFixed, 0).toString()},
        {"length 5", IciclesFilter::kMaximumLength, ScaledValue(ScaledValue::kFixed, 5).toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap parameters = fixedSizes();
        parameters.insert(c.key, c.value);
        const BufferPtr out =
            test::renderTiled<T>(50, test::umbrella(), input, true, parameters, mask, kIciclesBounds);
        // The coat along the lower edge, nothing below it.
        EXPECT_GT(iciclesChangedRows(*out, *input, kIciclesShape.bottom - 8, kIciclesShape.bottom), 4);
        // Row 50, directly under the shape, is left out; from row 51 on the picture must equal the
        // input.
        EXPECT_EQ(iciclesChangedRows(*out, *input, kIciclesShape.bottom + 1, kIciclesBounds.bottom), 0);
    }
}

// An empty rectangle gives a mask with nothing selected. Equality is exact, so even a rounding
// step from blending with zero ice would show, with and without alpha.
TYPED_TEST(IciclesRender, NoIceKeepsTheInputExactly) {
    using T = TypeParam;
    RestoreIcicles restore;
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr input = test::rampPicture<T>(kIciclesBounds, channels);
        for (bool entire : {false, true}) {
            ParameterMap parameters = fixedSizes();
            parameters.insert(IciclesFilter::kEntireSelection, entire);
            const BufferPtr out =
                test::renderTiled<T>(60, test::umbrella(), input, true, parameters,
                                     test::blockMask<T>(kIciclesBounds, Rect()), kIciclesBounds);
            EXPECT_TRUE(test::sameSamples(*out, *input));
        }
    }
}

TYPED_TEST(IciclesRender, LightFromBelowTheHorizonMirrorsUp) {
    using T = TypeParam;
    RestoreIcicles restore;
    const BufferPtr input = test::rampPicture<T>(kIciclesBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kIciclesBounds, kIciclesShape);
    ParameterMap parameters = fixedSizes();
    parameters.insert(IciclesFilter::kLighting, LightingValue::whiteLightText(160, 60, 50, 80));
    const BufferPtr up =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kIciclesBounds);
    // The direction 200 is 160 mirrored in the horizontal, 360 − 160, and has to give the same
    // samples.
    parameters.insert(IciclesFilter::kLighting, LightingValue::whiteLightText(200, 60, 50, 80));
    const BufferPtr down =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kIciclesBounds);
    EXPECT_TRUE(test::sameSamples(*up, *down));
    // The counterpart: 30 lies on the other side. Without it, a render that ignored the direction
    // would pass the comparison above.
    parameters.insert(IciclesFilter::kLighting, LightingValue::whiteLightText(30, 60, 50, 80));
    const BufferPtr other =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kIciclesBounds);
    EXPECT_FALSE(test::sameSamples(*up, *other));
}

// One filter renders picture A, then B of the same size (on the copy A's render left), then the
// same with alpha, where the three channels' copy must not serve: B as a fresh filter renders it.
TYPED_TEST(IciclesRender, ARenderReadsNothingThePreviousLeft) {
    using T = TypeParam;
    RestoreIcicles restore;
    const BufferPtr mask = test::blockMask<T>(kIciclesBounds, kIciclesShape);
    const ParameterMap parameters = fixedSizes();
    // Created outside the channel loop on purpose: the pass with alpha begins on whatever the
    // three-channel pass left in the filter.
    const std::shared_ptr<Filter> filter = test::umbrella();
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const Rect& r = kIciclesBounds;
        // A white, so that whatever of its copy is read shows.
        const BufferPtr a = test::rampPicture<T>(r, channels);
        // Writes full value into each sample of the row, alpha included when there are four
        // channels.
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(reinterpret_cast<T*>(a->pixelAddress(r.left, y)), r.width() * channels,
                        T(SampleTraits<T>::full));
        const BufferPtr b = test::rampPicture<T>(r, channels);
        const BufferPtr alone = test::renderTiled<T>(50, test::umbrella(), b, true, parameters, mask, r);
        // The picture returned here is dropped. The call is made for what it leaves in the filter
        // before B is rendered with it.
        test::renderTiled<T>(50, filter, a, true, parameters, mask, r);
        const BufferPtr after = test::renderTiled<T>(50, filter, b, true, parameters, mask, r);
        EXPECT_TRUE(test::sameSamples(*alone, *after));
    }
}

// For looking at: LUSTRANE_ICICLES_VIEW names a folder with starrgb.png and starmask.png; renders
// of the default and of a few settings land there.
TEST(IciclesRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    RestoreIcicles restore;
    // Each entry is a name and the changes it makes to the defaults. Sizes are given in adaptive
    // mode, so the views keep their proportions on a picture of another size.
    test::saveViewsWithSelection<IciclesFilter>(
        "LUSTRANE_ICICLES_VIEW", "icicles-mask-",
        {
            {"default", {}},
            {"entire", {{IciclesFilter::kEntireSelection, true}}},
            {"dense-short",
             {{IciclesFilter::kDensity, 90},
              {IciclesFilter::kMaximumLength, QStringLiteral("15 1179869540")},
              {IciclesFilter::kWidth, QStringLiteral("20 1179869540")}}},
            {"frozen-eaves",
             {{IciclesFilter::kMaximumLength, QStringLiteral("50 1179869540")},
              {IciclesFilter::kWidth, QStringLiteral("30 1179869540")},
              {IciclesFilter::kDensity, 85},
              {IciclesFilter::kPointedness, 90},
              {IciclesFilter::kRegularity, 25},
              {IciclesFilter::kSeed, 2}}},
            {"meltwater",
             {{IciclesFilter::kMaximumLength, QStringLiteral("30 1179869540")},
              {IciclesFilter::kWidth, QStringLiteral("70 1179869540")},
              {IciclesFilter::kDensity, 25},
              {IciclesFilter::kPointedness, 30},
              {IciclesFilter::kRefraction, 100},
              {IciclesFilter::kOpacity, 10},
              {IciclesFilter::kShadowStrength, 60},
              {IciclesFilter::kSeed, 7}}},
        });
}

} // namespace
