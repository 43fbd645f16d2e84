/*
 * Tests the dalmatian coat at both sample depths, first against a second computation of every
 * pixel from the noise field, then by its visible properties: coverage, seamless edges, abort
 * polls and progress. The remaining tests hand the coat's two draw functions to the shared
 * expectations of the support header, which build their own renders. Settings are given in the
 * order spacing, size, variation, seed, tile.
 */
#include "AnimalFurCoatTestSupport.h"

#include "renderkit/fields/FBMField.h"

using namespace lustrane;
using namespace lustrane::coattest;

namespace {

const Coat kDalmatian{drawDalmatianPattern<uchar>, drawDalmatianPattern<ushort>};

// The coat by its definition, pixel by pixel: the fractal noise against the threshold that
// spot size and variation set, the blend truncated on top of the base colour.
template <class T> void expectTheNoiseThreshold(const CoatSettings& s, double scale) {
    CoatRender<T> r(s, 200, 150, scale);
    r.run(drawOf<T>(kDalmatian));
    const double w = s.spacing, ratio = s.variation * 0.01;
    // Variation lowers the starting threshold from 0.8 to 0.4, then size pulls it towards 0.05.
    // Size 70 with variation 50 gives 0.6 and then 0.6 - 0.55 * 0.7 = 0.215; at size 100 the
    // variation no longer matters.
    double threshold = 0.8 - 0.4 * ratio;
    threshold += (0.05 - threshold) * s.size * 0.01;
    // The sum is made in unsigned arithmetic because a signed overflow would be undefined: seed
    // 2147483647 wraps to -2147483526.
    const auto seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.seed) + 123u);
    // The tile keeps its full 200 × 150 size in previews too; the scale is passed on its own and
    // the points are asked for in render pixels.
    const FBMField<double> field(CellSize{w, w}, 1.0, seed, ratio, scale, s.tile, TileSize{200, 150}, true);
    const Pixel<T> base = animalFurPatternColor<T>(r.parameters, animalfur::BaseColor, r.input->format);
    const Pixel<T> spot = animalFurPatternColor<T>(r.parameters, animalfur::SpotColor, r.input->format);
    const Rect b = r.pattern->bounds();
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            // The edge ramp is 3 / w of noise wide: at spacing 28 a pixel is fully spot once the
            // noise exceeds the threshold by about 0.107.
            const double t = std::clamp((field.valueAtPoint(x, y) - threshold) * w / 3.0, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                // The cast cuts the signed step towards zero, so towards the base colour: from 236
                // to 40 at t = 0.33 the step is -64.68, taken as -64, giving 172. Rounding or
                // flooring here would break the exact comparison.
                const int expected = base[c] + int((double(spot[c]) - double(base[c])) * t);
                ASSERT_EQ(r.at(x, y)[c], expected) << x << "," << y << " channel " << c;
            }
        }
}

} // namespace

TEST(AnimalFurDalmatianPattern, PaintsTheNoiseAboveTheThreshold) {
    const struct Case {
        const char* name;
        CoatSettings settings;
        double scale;
    } cases[] = {
        {"default", {28, 70, 50, 1, false}, 1},
        {"one octave, only the peaks", {28, 0, 0, 2, false}, 1},
        {"five equal octaves, lowest threshold", {40, 100, 100, 3, false}, 1},
        {"seamless", {33, 60, 40, 4, true}, 1},
        {"preview", {28, 70, 50, 1, false}, 2},
        {"seamless preview", {33, 60, 40, 4, true}, 4},
        {"the largest seed wraps round", {28, 70, 50, 2147483647, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTheNoiseThreshold<uchar>(c.settings, c.scale);
        expectTheNoiseThreshold<ushort>(c.settings, c.scale);
    }
}

TEST(AnimalFurDalmatianPattern, BiggerSpotsCoverMore) {
    // Starting below zero lets the first size pass even with no spot pixel at all. The thresholds
    // fall from 0.6 through 0.38 and 0.16 to 0.05, and the share has to grow strictly each time.
    double previous = -1.0;
    for (int size : {0, 40, 80, 100}) {
        CoatRender<uchar> r({28, size, 50, 6, false}, 200, 150);
        r.run(kDalmatian.draw8);
        const double share = r.spotShare();
        EXPECT_GT(share, previous) << size;
        previous = share;
    }
    EXPECT_GT(previous, 0.15);
}

TEST(AnimalFurDalmatianPattern, SeamlessCoatsContinueAcrossTheEdges) {
    // Across the tile's edges the coat changes no more than between neighbouring pixels
    // inside; without the tile the edges do not meet.
    auto jumps = [](bool tile) {
        CoatRender<uchar> r({20, 60, 60, 9, tile}, 200, 150);
        r.run(kDalmatian.draw8);
        double inside = 0.0, across = 0.0;
        for (int y = 0; y < 150; ++y) {
            across += std::fabs(r.spotness(199, y) - r.spotness(0, y));
            for (int x = 0; x < 199; ++x)
                inside += std::fabs(r.spotness(x + 1, y) - r.spotness(x, y));
        }
        for (int x = 0; x < 200; ++x)
            across += std::fabs(r.spotness(x, 149) - r.spotness(x, 0));
        // Mean jump over the 150 + 200 edge pairs, divided by the mean jump over the 199 * 150
        // horizontal pairs inside. A ratio near 1 means the edges look like any other neighbours.
        return (across / 350.0) / (inside / (199.0 * 150.0));
    };
    EXPECT_LT(jumps(true), 2.0);
    EXPECT_GT(jumps(false), 3.0);
}

TEST(AnimalFurDalmatianPattern, PollsAbortOncePerRow) {
    // The part has rows 20 to 59, hence 40 polls and 40 progress updates, the last one exactly at
    // the end of the given range.
    CoatRender<uchar> r({28, 70, 50, 1, false}, 200, 150, 1.0, Rect(0, 20, 200, 60));
    r.run(kDalmatian.draw8, 0.1, 0.3);
    EXPECT_EQ(r.abortTester.polls(), 40);
    ASSERT_EQ(r.sink.values.size(), 40u);
    EXPECT_DOUBLE_EQ(r.sink.values.back(), 0.3);

    // An empty part means the whole render. The tenth poll aborts after nine updates, so a row
    // must poll before it reports its progress.
    CoatRender<uchar> aborted({28, 70, 50, 1, false}, 200, 150, 1.0, Rect(), 10);
    EXPECT_THROW(aborted.run(kDalmatian.draw8), RenderAbortException);
    EXPECT_EQ(aborted.abortTester.polls(), 10);
    EXPECT_EQ(aborted.sink.values.size(), 9u);
}

TEST(AnimalFurDalmatianPattern, SeedDecidesTheCoat) {
    expectSeedDecidesTheCoat(kDalmatian, {28, 70, 50, 1, false});
}

TEST(AnimalFurDalmatianPattern, PaintsColourOnlyAndDepthsAgree) {
    expectColourOnlyAndDepthsAgree(kDalmatian, {28, 70, 50, 1, false});
}

TEST(AnimalFurDalmatianPattern, PartsMatchTheWhole) {
    expectPartsMatchTheWhole(kDalmatian, {28, 70, 50, 1, false});
}

TEST(AnimalFurDalmatianPattern, PreviewsShowTheSameCoat) {
    // At the coarsest preview, scale 4, a spacing of 40 still leaves 10 render pixels.
    expectPreviewsShowTheSameCoat(kDalmatian, {40, 70, 50, 1, false});
}

TEST(AnimalFurDalmatianPattern, ProgressStaysInRange) {
    expectProgressInRange(kDalmatian, {28, 70, 50, 1, false});
}

TEST(AnimalFurDalmatianPattern, OutOfRangeSettingsAreClamped) {
    expectOutOfRangeSettingsAreClamped(kDalmatian);
}

TEST(AnimalFurDalmatianPattern, SaveForViewing) {
    saveCoatsForViewing(kDalmatian, "dalmatian");
}
