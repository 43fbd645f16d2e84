/*
 * Tests the reptile skin effect from its settings to the finished picture. Filter tests check the
 * output rectangle and the conversion of stored settings. Lattice tests follow the order the code
 * needs: settings are read from a parameter map, readShape takes the bump's form from them, and
 * fitToRect then fixes the cell sizes for a rectangle. The template test builds a sample table
 * from such a lattice and compares it with the profile it stands for. Typed render tests run the
 * whole effect with 8-bit and 16-bit samples.
 */
#include "EffectFilterTestSupport.h"
#include "EffectRenderTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/ImageSampling.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/reptileskin/ReptileSkinLattice.h"
#include "effects/reptileskin/ReptileSkinTemplate.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Collects the registered default for each key of the effect. Tests change single entries of the
// result, so whatever they do not name keeps its default.
ParameterMap reptileSkinDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(ReptileSkinFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

TEST(ReptileSkinFilter, OutputRectangleGrowsOnlyWhenDrawnOutsideAndNotTiled) {
    ReptileSkinFilter filter;
    filter.defineParameters();
    const Rect input(0, 0, 1000, 1000);
    struct Case {
        const char* name;
        bool outside, seamless;
        double aspect;
        Rect expected;
    };
    // Feature size 80 adaptive on 1000 × 1000: s = 56.57, ceil(2s) + 1 = 115.
    const Case cases[] = {
        {"defaults", false, false, 1.0, input},
        {"outside, tiled", true, true, 1.0, input},
        {"outside", true, false, 1.0, input.inflatedXY(115, 115)},
        {"outside, aspect 0", true, false, 0.0, input.inflatedXY(1, 115)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no setting leaks from one case into the next.
        ParameterMap map = reptileSkinDefaults();
        map.insert(ReptileSkinFilter::kDrawOutside, c.outside);
        map.insert(ReptileSkinFilter::kSeamless, c.seamless);
        map.insert(ReptileSkinFilter::kAspect, c.aspect);
        EXPECT_EQ(filter.outputRectForInput(input, input, 1.0, map), c.expected);
    }
}

TEST(ReptileSkinFilter, OlderSettingsConvertFillLightingAndTiling) {
    ReptileSkinFilter filter;
    filter.defineParameters();
    // Reading starts from a full set of defaults; the stored setting then overrides what it names.
    ParameterMap map = reptileSkinDefaults();
    QString log;
    // An unknown fill mode reads as a solid colour, with the stored colour.
    ASSERT_TRUE(filter.readSettingElement(
        "<setting>" + test::settingParam(ReptileSkinFilter::kLegacyFill, "12345") +
            test::settingParam(ReptileSkinFilter::kLegacyFillColor, "RGB: 10 20 30 ") + "</setting>",
        "ReptileSkin", map, log))
        << qPrintable(log);
    // Runs on the same map after the reading, and the checks below look at what both steps leave
    // there.
    filter.fixUpParameters(map, "ReptileSkin");
    const LayerFillValue fill =
        layerFillFromString(map.value(ReptileSkinFilter::kSkinColor).toString(), true);
    EXPECT_EQ(fill.fillMode, LayerFillValue::kMode0);
    EXPECT_EQ(fill.firstColor.components[0], 10);
    // The stored text says nothing about tiling or a random seed, yet afterwards tiling is off and
    // a seed is present.
    EXPECT_FALSE(map.value(ReptileSkinFilter::kSeamless).toBool());
    EXPECT_TRUE(map.contains(keys::RandomSeed));
}

TEST(ReptileSkinLattice, SeamlessTilesFitWholeCells) {
    ParameterMap map = reptileSkinDefaults();
    map.insert(ReptileSkinFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 40).toString());
    map.insert(ReptileSkinFilter::kSeamless, true);
    ReptileSkinSettings s = ReptileSkinSettings::read(map, Rect(0, 0, 400, 300), 1.0);
    ReptileSkinLattice lattice;
    // The shape must be read before the fit, since fitToRect works on the same lattice and
    // completes it.
    lattice.readShape(s);
    lattice.fitToRect(s, 1.0, Rect(0, 0, 400, 300));
    // The spacings divide the tile into whole cells: 400 / 40 = 10 across and 300 / 37.5 = 8 down.
    EXPECT_DOUBLE_EQ(lattice.spacingX, 40.0);
    EXPECT_DOUBLE_EQ(lattice.spacingY, 37.5);
    // The remaining values agree with the spacings: the radius is 2/3 of 37.5, the half width is
    // half of 40, the slope is 25 / 40, and the feature size is 25 times the root of 3.
    EXPECT_NEAR(lattice.radius, 25.0, 1e-6);
    EXPECT_NEAR(lattice.halfWidth, 20.0, 1e-9);
    EXPECT_NEAR(lattice.aspect, 0.9238, 5e-5);
    EXPECT_NEAR(lattice.slope, 0.625, 1e-6);
    EXPECT_NEAR(lattice.featureSize, 43.30, 5e-3);

    // Orientation 45 snaps to 90 and turns the rectangle; 44 snaps to 0.
    s.orientation = 45;
    // A quarter turn swaps the axes, so left and top change places, and so do right and bottom.
    EXPECT_EQ(s.latticeRect(Rect(1, 2, 30, 40)), Rect(2, 1, 40, 30));
    s.orientation = 44;
    EXPECT_EQ(s.latticeRect(Rect(1, 2, 30, 40)), Rect(1, 2, 30, 40));
}

TEST(ReptileSkinSettings, EdgeMultiplierFollowsLightenDarken) {
    ReptileSkinSettings s;
    // The three points lie on one line, 1 - 0.075 * edges: at -10 that is 1.75, at 10 it is 0.25.
    const double cases[][2] = {{-10.0, 1.75}, {0.0, 1.0}, {10.0, 0.25}};
    for (const auto& c : cases) {
        s.edges = c[0];
        EXPECT_DOUBLE_EQ(s.edgeMultiplier(), c[1]);
    }
}

TEST(ReptileSkinLattice, BumpShapeFromTheType) {
    ParameterMap map = reptileSkinDefaults();
    map.insert(ReptileSkinFilter::kType, ReptileSkinFilter::kLizard);
    ReptileSkinLattice lattice;
    for (int shrink : {0, 100}) {
        map.insert(ReptileSkinFilter::kShrinkBumps, shrink);
        lattice.readShape(ReptileSkinSettings::read(map, Rect(0, 0, 100, 100), 1.0));
        // The scale is a power of ten whose exponent goes from -0.07 without shrinking, about
        // 0.851, to 1 at full shrinking.
        EXPECT_NEAR(lattice.bumpScale, shrink == 0 ? std::pow(10.0, -0.07) : 10.0, 1e-12);
    }
    // An unknown type falls back to an overlapping form with fixed values. The map still holds a
    // shrink of 100 from the loop, and the scale of 0.9 shows that it has no effect here.
    map.insert(ReptileSkinFilter::kType, 777);
    lattice.readShape(ReptileSkinSettings::read(map, Rect(0, 0, 100, 100), 1.0));
    EXPECT_TRUE(lattice.overlapping);
    EXPECT_EQ(lattice.bumpScale, 0.9);
    EXPECT_EQ(lattice.pointednessX, 0.0);
    // Cell sizes such as halfWidth come from this call, so it has to precede the height and
    // coverage checks.
    lattice.fitToRect(ReptileSkinSettings::read(map, Rect(0, 0, 100, 100), 1.0), 1.0, Rect(0, 0, 100, 100));
    EXPECT_EQ(lattice.bumpHeight(0.0, 0.0), 1.0);
    EXPECT_EQ(lattice.hexCoverage(0.0, 0.0), 1.0);
    // One unit beyond the half width is outside the cell's hexagon, so nothing is covered.
    EXPECT_EQ(lattice.hexCoverage(lattice.halfWidth + 1.0, 0.0), 0.0);
}

TEST(ReptileSkinLattice, SmallestValuesStillMakeALattice) {
    ParameterMap map = reptileSkinDefaults();
    // A feature size of 0 and a negative aspect would give no usable cell if taken as they are, so
    // they have to be limited on the way to the lattice.
    map.insert(ReptileSkinFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 0).toString());
    map.insert(ReptileSkinFilter::kAspect, -3.0);
    const ReptileSkinSettings s = ReptileSkinSettings::read(map, Rect(0, 0, 100, 100), 4.0);
    ReptileSkinLattice lattice;
    lattice.readShape(s);
    // At a scale of 4 the 100-pixel rectangle shrinks to 25 pixels, which is why the fit gets a
    // smaller one than the settings.
    lattice.fitToRect(s, 4.0, Rect(0, 0, 25, 25));
    EXPECT_GT(lattice.spacingX, 0.0);
    EXPECT_GT(lattice.spacingY, 0.0);
}

// The table holds only the bump's footprint: sampled anywhere about the centre, it must give what
// the profile gives, and the extents must be those of every pixel above 0 within the held rect.
TEST(ReptileSkinScaleTemplate, FootprintTableSamplesAsTheProfile) {
    struct Shape {
        std::int32_t type;
        int shrink, flatten, pointed, distortion;
        double orientation;
    };
    const Shape shapes[] = {{ReptileSkinFilter::kSnake, 0, 0, 0, 0, 0.0},
                            {ReptileSkinFilter::kSnake, 0, 100, 100, 100, 30.0},
                            {ReptileSkinFilter::kLizard, 0, 50, 0, 40, 45.0},
                            {ReptileSkinFilter::kLizard, 100, 0, 100, 0, 10.0}};
    for (const Shape& shape : shapes) {
        ParameterMap map = reptileSkinDefaults();
        map.insert(ReptileSkinFilter::kType, shape.type);
        map.insert(ReptileSkinFilter::kShrinkBumps, shape.shrink);
        map.insert(ReptileSkinFilter::kFlattenBumps, shape.flatten);
        map.insert(ReptileSkinFilter::kMakePointed, shape.pointed);
        map.insert(ReptileSkinFilter::kDistortion, shape.distortion);
        map.insert(ReptileSkinFilter::kOrientation, shape.orientation);
        map.insert(ReptileSkinFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 12).toString());
        const ReptileSkinSettings s = ReptileSkinSettings::read(map, Rect(0, 0, 100, 100), 1.0);
        ReptileSkinLattice lattice;
        lattice.readShape(s);
        lattice.fitToRect(s, 1.0, Rect(0, 0, 100, 100));
        ReptileSkinScaleTemplate bump;
        makeReptileSkinScaleTemplate(lattice, ReptileSkinScaleGeometry::of(s, lattice), 1e4, bump);
        // Without a table the comparison below would have nothing to test, so the test stops here.
        ASSERT_TRUE(bump.samples);
        // Offsets are counted from the bump's centre at 0, and the larger side wins: pixels above
        // 0 from -7 to 5 give an extent of 7.
        int bx = 0, by = 0;
        for (int y = bump.rect.top; y < bump.rect.bottom; ++y)
            for (int x = bump.rect.left; x < bump.rect.right; ++x)
                if (bump.valueAt(x, y) > 0.0) {
                    bx = std::max(bx, std::abs(x));
                    by = std::max(by, std::abs(y));
                }
        EXPECT_EQ(bump.extentX, bx);
        EXPECT_EQ(bump.extentY, by);
        // Starts 1.5 pixels outside the table and ends beyond it, so the border is sampled too.
        // Steps of 0.75 pass through the fractions 0, 0.25, 0.5 and 0.75, and are exact in binary,
        // so no error builds up.
        for (double y = bump.rect.top - 1.5; y < bump.rect.bottom + 1.5; y += 0.75)
            for (double x = bump.rect.left - 1.5; x < bump.rect.right + 1.5; x += 0.75) {
                const double p[2] = {x, y};
                // The comparison is exact, without a tolerance: reading the table must give the
                // very same double as computing from the profile.
                ASSERT_EQ(bump.sample(p), bump.sampleProfile(p)) << x << ", " << y;
            }
    }
}

TEST(ImageSampling, BilinearDoubleSample) {
    SingleChannelImage<double> image(Rect(0, 0, 2, 2));
    image.at(0, 0) = 1.0;
    image.at(1, 0) = 3.0;
    image.at(0, 1) = 5.0;
    image.at(1, 1) = 7.0;
    const double centre[2] = {0.5, 0.5};
    // Halfway between all four pixels the result is their mean, (1 + 3 + 5 + 7) / 4 = 4.
    EXPECT_DOUBLE_EQ(sampleBilinear(image, centre), 4.0);
    const double outside[2] = {1.5, 0.0};
    // Half the weight falls beyond the right edge, where 0 is read: 3 * 0.5 + 0 * 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(sampleBilinear(image, outside), 1.5);
}

// An empty fixture; it exists so that each typed test runs once per sample type.
template <class T> class ReptileSkinRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(ReptileSkinRender, SampleTypes);

// Colour from a picture that is transparent everywhere: no cell finds a colour.
TYPED_TEST(ReptileSkinRender, ColourFromATransparentPictureDrawsNoScale) {
    using T = TypeParam;
    const Rect bounds(0, 0, 60, 40);
    BufferPtr input = test::rampPicture<T>(bounds, 4);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x)
            reinterpret_cast<T*>(input->pixelAddress(x, y))[3] = 0;
    ParameterMap p = test::effectDefaults<ReptileSkinFilter>();
    LayerFillValue fromPicture;
    // This mode takes each scale's colour from the picture under it, which here has none to give.
    fromPicture.fillMode = LayerFillValue::kMode2;
    p.insert(ReptileSkinFilter::kSkinColor, layerFillToString(fromPicture));
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), input, true, p);
    // Four channels are compared, so alpha drawn onto the clear picture would count as a change
    // too.
    EXPECT_EQ(test::changedPixels(*out, *input, 0, bounds.right, 4), 0);
    // The counter-check: with the default colour the same clear picture does get scales, so the
    // unchanged result above comes from the fill and not from an effect that draws nothing.
    p.insert(ReptileSkinFilter::kSkinColor, parameterDefault(ReptileSkinFilter::kSkinColor));
    const BufferPtr solid = test::renderEffect<T>(test::umbrella(), input, true, p);
    EXPECT_GT(test::changedPixels(*solid, *input, 0, bounds.right, 4), 0);
}

} // namespace
