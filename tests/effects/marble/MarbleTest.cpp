/*
 * Checks the marble effect from its parameters up to its finished pixels. The first tests cover
 * defaults, the upgrade of older keys, derived settings and the band table on their own; the typed
 * ones render small pictures in 8 and 16 bits for the veiny, layered and fractured styles. Veiny
 * output is compared exactly with a reference computed here from the noise fields, while the other
 * styles are held to properties such as band direction, matching borders and untouched bedrock.
 * Grain is set to 0 wherever it would blur such a comparison.
 */
#include "EffectRenderTestSupport.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/marble/LayerBands.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/marble/MarbleSettings.h"
#include "effects/marble/MarbleVeins.h"
#include "filter/ParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Neither side is a multiple of the 24-pixel tiles used below (61 = 24 + 24 + 13, 45 = 24 + 21),
// so the renders also cover partial tiles at the right and bottom.
const Rect kMarbleBounds(0, 0, 61, 45);

// T must match the depth the buffer was made with, because the address is simply reinterpreted; c
// counts samples within the pixel.
template <class T> T marbleSampleAt(const VTImageBuffer& b, int x, int y, int c) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[c];
}

// Features small enough that the little picture shows several veins or bands.
ParameterMap smallMarble(std::int32_t style) {
    ParameterMap p = test::effectDefaults<MarbleFilter>();
    p.insert(MarbleFilter::kStyle, style);
    // A fixed size of 14 pixels puts about four features across the 61 columns.
    // VeinyFollowsTheFormulas repeats the 14 as a literal, so the two have to change together.
    p.insert(MarbleFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 14).toString());
    return p;
}

} // namespace

TEST(MarbleFilter, DefaultsAndOlderSettings) {
    const ParameterMap p = test::ownDefaults<MarbleFilter>();
    EXPECT_EQ(test::ownKeyCount(MarbleFilter::kCode), 11);
    EXPECT_EQ(p[MarbleFilter::kStyle].toInt(), MarbleFilter::kVeiny);
    EXPECT_EQ(p[MarbleFilter::kVeinThickness].toInt(), 30);
    EXPECT_EQ(p[MarbleFilter::kCoverage].toInt(), 40);
    EXPECT_EQ(p[MarbleFilter::kRoughness].toInt(), 70);
    EXPECT_EQ(p[MarbleFilter::kGrain].toInt(), 15);
    EXPECT_EQ(p[MarbleFilter::kSeed].toInt(), 1);
    EXPECT_FALSE(p[MarbleFilter::kSeamless].toBool());

    const MarbleFilter filter;
    ParameterMap old;
    old.insert(keys::RandomSeed, 77);
    old.insert(MarbleFilter::kLegacyTile, true);
    filter.fixUpParameters(old, QString());
    EXPECT_EQ(old[MarbleFilter::kSeed].toInt(), 77);
    EXPECT_TRUE(old[MarbleFilter::kSeamless].toBool());

    // Neither older key: both take empty values, which render as seed 0 and no tiling.
    ParameterMap bare;
    filter.fixUpParameters(bare, QString());
    // contains tells a key stored with an empty value from a key that is absent, which the isValid
    // checks alone would not.
    EXPECT_TRUE(bare.contains(MarbleFilter::kSeed));
    EXPECT_FALSE(bare[MarbleFilter::kSeed].isValid());
    EXPECT_FALSE(bare[MarbleFilter::kSeamless].isValid());
}

TEST(MarbleSettings, SeamlessRotationAndFeatureSize) {
    // Angles go to the nearest quarter turn, with 45 and 135 going up to 90 and 180. Bands at a
    // slant between quarter turns would not meet themselves at the borders of a repeated picture.
    const struct {
        int degrees;
        double rounded;
    } rows[] = {{44, 0}, {45, 90}, {-46, -90}, {-44, 0}, {135, 180}, {0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(seamlessRotation(row.degrees), row.rounded) << row.degrees;

    const Rect image(0, 0, 300, 400);
    const MarbleSettings s =
        MarbleSettings::read(test::ownDefaults<MarbleFilter>(), {image, image, image}, 1.0);
    // The default feature size is 15 % of the image diagonal: 300 × 400 has a diagonal of 500,
    // which gives 75 pixels.
    EXPECT_NEAR(s.featureSize, 0.15 * 500.0, 1e-3);
    // The default thickness of 30 gives 10 - 0.09 × 30 = 7.3.
    EXPECT_DOUBLE_EQ(s.veinExponent, 7.3);
}

TEST(LayerBands, LookupsAverageTheBandsTheyCover) {
    LayerBands bands;
    bands.build(10.0, Rect(0, 0, 100, 1), 5, 1.0, false, 100, 1);
    // This has to be an ASSERT: the code below indexes up to starts[3], and a shorter table must
    // end the test first.
    ASSERT_GT(bands.starts.size(), 5u);
    EXPECT_EQ(bands.starts.front(), 0.0);
    // Starts rise strictly, so no band is empty, and no band is wider than the 10.0 passed to
    // build.
    for (std::size_t k = 1; k < bands.starts.size(); ++k) {
        EXPECT_GT(bands.starts[k], bands.starts[k - 1]);
        EXPECT_LE(bands.starts[k] - bands.starts[k - 1], 10.0);
    }
    const double s1 = bands.starts[1], s2 = bands.starts[2], s3 = bands.starts[3];
    // Inside one band, and an empty interval (whose mean would divide by zero): that band's value.
    EXPECT_DOUBLE_EQ(bands.averageOver(s1 + 0.1 * (s2 - s1), s1 + 0.2 * (s2 - s1)), bands.values[1]);
    // An empty interval exactly on a border belongs to the band that starts there, not to the one
    // that ends there.
    EXPECT_DOUBLE_EQ(bands.averageOver(s2, s2), bands.values[2]);
    // This relies on band 2 being wider than half a pixel with the arguments given to build; other
    // arguments may need a smaller step.
    EXPECT_DOUBLE_EQ(bands.averageOver(s2 + 0.5, s2 + 0.5), bands.values[2]);
    // Across a border: weighted by the overlaps, in either order.
    const double expected = ((s2 - s1) * bands.values[1] + (s3 - s2) * bands.values[2]) / (s3 - s1);
    // With bands 4 and 8 wide and values 0.2 and 0.8, the mean would be (0.8 + 6.4) / 12 = 0.6.
    // The ends are passed in reverse here on purpose of the either-order rule.
    EXPECT_NEAR(bands.averageOver(s3, s1), expected, 1e-12);
    // An interval that leaves the table on either side gives 0 as a whole; the part that does lie
    // inside is not averaged.
    EXPECT_EQ(bands.averageOver(-1.0, 2.0), 0.0);
    EXPECT_EQ(bands.averageOver(99.0, 101.0), 0.0);

    // A seamless table repeats with the range's width; lookups are in render pixels.
    LayerBands seamless;
    // The range is 64 wide and the scale 2.0, so the table repeats every 32 render pixels, the
    // shift used below.
    seamless.build(30.0, Rect(0, 0, 64, 1), 9, 2.0, true, 64, 1);
    for (double a : {-40.3, -3.1, 0.0, 5.5, 31.9, 17.2})
        EXPECT_NEAR(seamless.averageOver(a, a + 0.8), seamless.averageOver(a + 32.0, a + 32.8), 1e-9) << a;
    // Here the interval itself crosses the join at 32, so the last band and the first must be
    // weighted just as they are around 0.
    EXPECT_NEAR(seamless.averageOver(31.9, 32.3), seamless.averageOver(-0.1, 0.3), 1e-9);
}

template <class T> class MarbleRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(MarbleRender, SampleTypes);

// v = |f| + max(0, 0.7 - 0.01 × coverage + n), the fractal field's persistence 0.25 + 0.005 ×
// roughness, and the exponent 10 - 0.09 × thickness; thickness and coverage 100 give the widest
// veins (exponent 1) over the largest share.
TYPED_TEST(MarbleRender, VeinyFollowsTheFormulas) {
    using T = TypeParam;
    // The cases give offsets of 0.3, -0.3 and 0.5, exponents of 7.3, 1 and 4.6, and persistences
    // of 0.6, 0.25 and 0.75. The negative offset is the one where the clamp at zero matters most.
    const struct {
        int coverage, thickness, roughness;
    } cases[] = {{40, 30, 70}, {100, 100, 0}, {20, 60, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coverage);
        ParameterMap p = smallMarble(MarbleFilter::kVeiny);
        p.insert(MarbleFilter::kGrain, 0);
        p.insert(MarbleFilter::kCoverage, c.coverage);
        p.insert(MarbleFilter::kVeinThickness, c.thickness);
        p.insert(MarbleFilter::kRoughness, c.roughness);
        const BufferPtr out =
            test::renderTiled<T>(24, test::umbrella(), test::rampPicture<T>(kMarbleBounds, 3), true, p);
        const double fs = 14.0;
        const TileSize tile{kMarbleBounds.width(), kMarbleBounds.height()};
        // The fields must be built with the same arguments the render uses. The samples are
        // compared exactly, so a different cell size, persistence or third argument (1 here, 5 for
        // the second field) would fail at once.
        const FBMField<double> a(CellSize{fs, fs}, 1.0, 1, 0.25 + 0.005 * c.roughness, 1.0, false, tile,
                                 true);
        const NoiseField<double> b(CellSize{fs, fs}, 1.0, 5, 1.0, false, tile, true);
        Pixel<T> bedrock(PixelFormat::rgb()), vein(PixelFormat::rgb()), mixed(PixelFormat::rgb());
        // The colours are filled in at the depth of T, so the mix below rounds in the same sample
        // range as the render.
        VTColor::fromRgb(249, 241, 231).fillPixel(bedrock);
        VTColor::fromRgb(212, 153, 85).fillPixel(vein);
        const double offset = 0.7 - 0.01 * c.coverage, exponent = 10.0 - 0.09 * c.thickness;
        int veins = 0;
        for (int y = 0; y < kMarbleBounds.bottom; y += 3)
            for (int x = 0; x < kMarbleBounds.right; x += 2) {
                // The cap at 1 keeps the base of the power from going negative, where a fractional
                // exponent would give NaN. For example, |f| = 0.1 with offset + n = -0.2 gives v =
                // 0.1, and with exponent 7.3 k is about 0.46.
                const double v = std::min(
                    std::fabs(a.valueAtPoint(x, y)) + std::max(0.0, offset + b.valueAtPoint(x, y)), 1.0);
                const double k = std::pow(1.0 - v, exponent);
                veins += k > 0.5;
                // k is the vein's share, so the weight passed is the bedrock's: at v = 0 it is 0
                // and the pixel is pure vein.
                mixPixels(1.0 - k, vein, bedrock, mixed);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(marbleSampleAt<T>(*out, x, y, ch), mixed.samples[ch]) << x << "," << y;
            }
        // Without a pixel that is mostly vein, the comparison would have tested little more than
        // plain bedrock.
        EXPECT_GT(veins, 0);
    }
}

TYPED_TEST(MarbleRender, LayeredBandsRunWithTheRotation) {
    using T = TypeParam;
    ParameterMap p = smallMarble(MarbleFilter::kLayered);
    p.insert(MarbleFilter::kGrain, 0);
    p.insert(MarbleFilter::kRoughness, 0);
    const BufferPtr input = test::rampPicture<T>(kMarbleBounds, 3);
    // Rotation 0: horizontal bands, so a row varies much less than a column.
    const BufferPtr flat = test::renderTiled<T>(24, test::umbrella(), input, true, p);
    p.insert(MarbleFilter::kLayerRotation, 90);
    const BufferPtr upright = test::renderTiled<T>(24, test::umbrella(), input, true, p);
    // Sums the steps between horizontal neighbours when rows is true, else between vertical ones.
    // Both loops start at 1 so that each pixel has both neighbours, and the two sums cover the
    // same 60 × 44 pixels and can be compared directly.
    auto along = [](const VTImageBuffer& b, bool rows) {
        long sum = 0;
        for (int y = 1; y < kMarbleBounds.bottom; ++y)
            for (int x = 1; x < kMarbleBounds.right; ++x)
                sum += std::abs(
                    int(marbleSampleAt<T>(b, x, y, 0)) -
                    int(rows ? marbleSampleAt<T>(b, x - 1, y, 0) : marbleSampleAt<T>(b, x, y - 1, 0)));
        return sum;
    };
    // Along the bands the total change must be less than a third of the change across them; a
    // quarter turn swaps the two directions.
    EXPECT_LT(along(*flat, true) * 3, along(*flat, false));
    EXPECT_LT(along(*upright, false) * 3, along(*upright, true));
}

// A 2 × 2 mosaic of a seamless render shows no seam: the steps across the picture's
// borders are no larger than the steps between neighbours inside it.
TYPED_TEST(MarbleRender, SeamlessTilesJoinWithoutASeam) {
    using T = TypeParam;
    struct Row {
        std::int32_t style;
        int rotation;
        int grain;
    } rows[] = {{MarbleFilter::kVeiny, 0, 0},
                {MarbleFilter::kLayered, 90, 0},
                {MarbleFilter::kVeiny, 0, 80},
                {MarbleFilter::kLayered, 90, 80}};
    const Rect bounds(0, 0, 48, 40);
    for (const Row& row : rows) {
        ParameterMap p = smallMarble(row.style);
        p.insert(MarbleFilter::kSeamless, true);
        p.insert(MarbleFilter::kLayerRotation, row.rotation);
        p.insert(MarbleFilter::kGrain, row.grain);
        const BufferPtr out =
            test::renderTiled<T>(20, test::umbrella(), test::rampPicture<T>(bounds, 3), true, p);
        // In a mosaic, the last column touches the first and the last row touches the first row.
        // The largest of those steps goes into across, the largest step between true neighbours
        // into inside, over all three channels.
        int inside = 0, across = 0;
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < bounds.bottom; ++y) {
                for (int x = 1; x < bounds.right; ++x)
                    inside = std::max(inside, std::abs(int(marbleSampleAt<T>(*out, x, y, c)) -
                                                       marbleSampleAt<T>(*out, x - 1, y, c)));
                across = std::max(across, std::abs(int(marbleSampleAt<T>(*out, 0, y, c)) -
                                                   marbleSampleAt<T>(*out, bounds.right - 1, y, c)));
            }
            for (int x = 0; x < bounds.right; ++x) {
                for (int y = 1; y < bounds.bottom; ++y)
                    inside = std::max(inside, std::abs(int(marbleSampleAt<T>(*out, x, y, c)) -
                                                       marbleSampleAt<T>(*out, x, y - 1, c)));
                across = std::max(across, std::abs(int(marbleSampleAt<T>(*out, x, 0, c)) -
                                                   marbleSampleAt<T>(*out, x, bounds.bottom - 1, c)));
            }
        }
        // A flat picture would pass the next check with 0 ≤ 0, so some variation is required
        // first.
        EXPECT_GT(inside, 0);
        EXPECT_LE(across, inside) << "style " << row.style << " grain " << row.grain;
    }
}

TEST(MarbleRenderStyles, AnUnknownStyleKeepsThePictureAndGrainStillRuns) {
    const BufferPtr input = test::rampPicture<uchar>(kMarbleBounds, 3);
    // No style has this code, so the style step leaves the input as it is; with grain at 0 the
    // output must equal it exactly.
    ParameterMap p = smallMarble(fourCC("MMxx"));
    p.insert(MarbleFilter::kGrain, 0);
    EXPECT_TRUE(test::sameSamples(*test::renderTiled<uchar>(24, test::umbrella(), input, true, p), *input));
    p.insert(MarbleFilter::kGrain, 90);
    EXPECT_FALSE(test::sameSamples(*test::renderTiled<uchar>(24, test::umbrella(), input, true, p), *input));
}

TEST(MarbleVeins, CountFollowsCoverageAndFeatureSize) {
    // At coverage 1 the sizes 300 and 900 give the same count, and at coverage 100 so do 30 and
    // 10, so the size stops counting beyond those ends. Seamless counts are lower: 193 becomes 48
    // and 5 becomes 2.
    const struct {
        int coverage;
        double featureSize;
        bool seamless;
        int count;
    } rows[] = {{1, 300, false, 5},  {1, 900, false, 5},  {100, 30, false, 193}, {100, 10, false, 193},
                {40, 75, false, 35}, {100, 30, true, 48}, {1, 300, true, 2}};
    for (const auto& row : rows)
        EXPECT_EQ(MarbleVeins::veinCount(row.coverage, row.featureSize, row.seamless), row.count)
            << row.coverage << " " << row.featureSize;
}

// Cracks land in the vein colour; what neither they nor their halo reach keeps the bedrock exactly.
TYPED_TEST(MarbleRender, FracturedCracksOverBedrock) {
    using T = TypeParam;
    ParameterMap p = smallMarble(MarbleFilter::kFractured);
    p.insert(MarbleFilter::kGrain, 0);
    // Coverage 1 with feature size 300 is the table's row of five veins, which leaves wide areas
    // of bedrock for the count below.
    p.insert(MarbleFilter::kCoverage, 1);
    p.insert(MarbleFilter::kVeinThickness, 100);
    p.insert(MarbleFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 300).toString());
    const Rect bounds(0, 0, 160, 120);
    for (int channels : {3, 4}) {
        const BufferPtr out =
            test::renderTiled<T>(24, test::umbrella(), test::rampPicture<T>(bounds, channels), true, p);
        Pixel<T> bedrock(PixelFormat::rgb()), vein(PixelFormat::rgb());
        VTColor::fromRgb(249, 241, 231).fillPixel(bedrock);
        VTColor::fromRgb(212, 153, 85).fillPixel(vein);
        // plain counts exact bedrock pixels. veined looks at the third sample, where the two
        // colours lie furthest apart (231 and 85): in 8 bits a quarter of the 146 between them
        // means a distance of at least 37.
        int plain = 0, veined = 0;
        for (int y = 0; y < bounds.bottom; ++y)
            for (int x = 0; x < bounds.right; ++x) {
                bool same = true;
                for (int c = 0; c < 3; ++c)
                    same = same && marbleSampleAt<T>(*out, x, y, c) == bedrock.samples[c];
                plain += same;
                // Between bedrock and vein on every channel.
                for (int c = 0; c < 3; ++c) {
                    const int v = marbleSampleAt<T>(*out, x, y, c);
                    EXPECT_LE(v, int(std::max(bedrock.samples[c], vein.samples[c])));
                    EXPECT_GE(v, int(std::min(bedrock.samples[c], vein.samples[c])));
                }
                // At least a quarter of the way to the vein colour.
                veined += 4 * std::abs(int(marbleSampleAt<T>(*out, x, y, 2)) - int(bedrock.samples[2])) >=
                          std::abs(int(vein.samples[2]) - int(bedrock.samples[2]));
                // With a fourth channel the result has to be opaque everywhere, cracks and bedrock
                // alike.
                if (channels == 4) {
                    ASSERT_EQ(marbleSampleAt<T>(*out, x, y, 3), SampleTraits<T>::full);
                }
            }
        // A quarter of 160 × 120 is 4800 pixels; a halo that tinted the whole picture slightly
        // would fail here.
        EXPECT_GT(plain, bounds.width() * bounds.height() / 4);
        EXPECT_GT(veined, 0);
    }
}
