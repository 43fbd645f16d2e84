/*
 * Checks the bevel surface textures by running them over a small ramp and rebuilding the expected
 * heights from the noise fields themselves. The texturing call changes heights in place, so every
 * run gets fresh maps. The fractal field behind the pits is first tested alone, which keeps an
 * error in its octave weights apart from one in the height arithmetic.
 */
#include "renderkit/shading/BevelTexture.h"

#include "filter/values/FourCC.h"
#include "renderkit/fields/TurbulenceField.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

constexpr float kBevelTextureWidth = 8.0f;
const Rect kRect(-3, -2, 40, 30);

// Distances rising left to right from the foot (0) to the top (width), heights all 2.
struct Maps {
    SingleChannelImage<float> heights{kRect};
    SingleChannelImage<float> distances{kRect};
    // The ramp depends on x alone: columns -3 to 0 hold distance 0, x = 4 holds 4, and from x = 8
    // on it stays at 8.
    Maps() {
        heights.fill(2.0f);
        for (int y = kRect.top; y < kRect.bottom; ++y)
            for (int x = kRect.left; x < kRect.right; ++x)
                distances.at(x, y) = std::min(kBevelTextureWidth, std::max(0.0f, float(x)));
    }
};

void texture(Maps& maps, std::int32_t surface, float bumpDepth, double inverseScale = 1.0) {
    applyBevelTexture8(DummyAbortTester(), maps.heights, maps.distances, surface, kBevelTextureWidth, 0.6f,
                       12.0f, bumpDepth, 77, 4.0f, inverseScale, nullptr);
}

} // namespace

TEST(BevelTextureTest, FBMField2WeightsFollowTheMinimumCellSize) {
    // A minimum cell size of 0.0 drops no octave, so this field must equal the plain one.
    const FBMField2 plain({64, 64}, 1.0, 5, 0.5, 1.0, false, 0, 0, 0.0, true);
    const FBMField<double> reference({64, 64}, 1.0, 5, 0.5, 1.0, false, {0, 0}, true);
    ASSERT_EQ(reference.octaveCount, plain.octaveCount);
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(reference.weights[k], plain.weights[k]);
    EXPECT_EQ(reference.valueAtPixel(17, 9), plain.valueAtPixel(17, 9));
    // Cells of 64, 32, 16, 8, 4 against a minimum of 10: octave 3 (8 < 10) stops the sum and
    // octave 2 (16) is weighted by (16 - 10) ÷ 10.
    const FBMField2 limited({64, 64}, 1.0, 5, 0.5, 1.0, false, 0, 0, 10.0, true);
    EXPECT_EQ(3, limited.octaveCount);
    const double raw[3] = {1.0, 0.5, 0.25 * 0.6};
    // The shortened sum is normalised again: 1 + 0.5 + 0.15 = 1.65, so the first weight is 1 /
    // 1.65 * 1.33, about 0.806.
    const double sum = raw[0] + raw[1] + raw[2];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(raw[k] / sum * 1.33, limited.weights[k], 1e-12);
}

TEST(BevelTextureTest, ZeroBumpDepthAndTheFootLeaveHeights) {
    for (std::int32_t surface : {fourCC("suR2"), fourCC("suR3")}) {
        Maps maps;
        texture(maps, surface, 0.0f);
        for (int y = kRect.top; y < kRect.bottom; ++y)
            for (int x = kRect.left; x < kRect.right; ++x)
                ASSERT_EQ(2.0f, maps.heights.at(x, y));
    }
    for (std::int32_t surface : {fourCC("suR0"), fourCC("xxxx")}) {
        Maps maps;
        texture(maps, surface, 80.0f);
        EXPECT_EQ(2.0f, maps.heights.at(20, 10));
    }
    Maps pits;
    texture(pits, fourCC("suR1"), 100.0f);
    for (int y = kRect.top; y < kRect.bottom; ++y)
        for (int x = kRect.left; x <= 0; ++x)
            ASSERT_EQ(2.0f, pits.heights.at(x, y)); // D = 0: no texture at the foot
}

TEST(BevelTextureTest, LumpsRoughAndPitsFollowTheirFields) {
    const float bump = 70.0f;
    const double inverseScale = 2.0;
    // 42 * 6 * 0.01 gives about 2.52. The scale divides the grain size of 12, so a render at half
    // size gets half the relief.
    const double m = static_cast<float>(double(0.6f * bump) * (12.0 / inverseScale) * double(0.01f));
    Maps lumps, rough, pits;
    texture(lumps, fourCC("suR2"), bump, inverseScale);
    texture(rough, fourCC("suR3"), bump, inverseScale);
    texture(pits, fourCC("suR1"), bump, inverseScale);
    // Seeds and cells must be those the texture derives from seed 77 and grain 12; the fine pit
    // field keeps seed 77 and uses a tenth of the grain, the coarse one uses seed 78 and double
    // the grain.
    const NoiseField<double> n({12, 12}, 1.0, 78, inverseScale, false, {0, 0}, true);
    const TurbulenceField<double> t({12, 12}, 1.0, 78, 0.5, inverseScale, false, {0, 0}, true);
    const FBMField2 a({1.2, 1.2}, 1.0, 77, 0.5, inverseScale, false, 0, 0, 0.0, true);
    const NoiseField<double> b({24, 24}, 0.5, 78, inverseScale, false, {0, 0}, true);
    int pitted = 0;
    for (int y = kRect.top; y < kRect.bottom; ++y)
        for (int x = 0; x < kRect.right; ++x) {
            // Unlike the distance map this fraction has no lower clamp (x = -2 would give -0.25),
            // which is why the loop starts at x = 0.
            const float up = std::min(kBevelTextureWidth, float(x)) / kBevelTextureWidth;
            ASSERT_FLOAT_EQ(2.0f + float(n.noiseAtPixel(x, y) * m) * up, lumps.heights.at(x, y));
            ASSERT_FLOAT_EQ(std::max(0.0f, 2.0f + float((1.0 - t.valueAtPixel(x, y)) * m) * up),
                            rough.heights.at(x, y));
            ASSERT_GE(rough.heights.at(x, y), 2.0f); // rough only raises
            // At bump 70 the bias is 0.7 * -0.6 + 0.6 = 0.18. Sums above 0 clamp to no pit and
            // sums below -1 to the full depth, (0.174 + 0.01) * 4 = 0.736.
            const float pit =
                std::clamp(float(a.noiseAtPixel(x, y)) + (float(b.noiseAtPixel(x, y)) + 0.5f) * 0.4f +
                               (bump / 100.0f * -0.6f + 0.6f),
                           -1.0f, 0.0f);
            ASSERT_NEAR(std::max(0.0f, 2.0f + pit * up * ((0.29f * 0.6f + 0.01f) * 4.0f)),
                        pits.heights.at(x, y), 1e-5f);
            ASSERT_LE(pits.heights.at(x, y), 2.0f); // pits only lower
            pitted += pits.heights.at(x, y) < 2.0f;
        }
    EXPECT_GT(pitted, 0);
}
