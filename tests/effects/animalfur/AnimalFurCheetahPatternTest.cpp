#include "AnimalFurCoatTestSupport.h"

#include "renderkit/fields/SpotPlacer.h"

using namespace lustrane;
using namespace lustrane::coattest;

namespace {

const Coat kCheetah{drawCheetahPattern<uchar>, drawCheetahPattern<ushort>};

// The spot centres of a coat in render pixels, as the scatter throws them.
std::vector<Vector2<double>> centresOf(const CoatSettings& s, const Rect& area, double scale,
                                       long* polls = nullptr) {
    SpotPlacer placer(s.seed, area, s.spacing, s.tile, 1);
    CountingAbortTester counter;
    placer.scatter(counter, nullptr, 0.0, 1.0, 2, 1.48);
    if (polls)
        *polls = counter.polls();
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, scale);
    return centres;
}

// Offset from c to p, on the torus of the tile when wrapping.
Vector2<double> offset(const Vector2<double>& c, double x, double y, bool wrap, double w, double h) {
    double dx = x - c.x, dy = y - c.y;
    if (wrap) {
        dx -= w * std::floor(dx / w + 0.5);
        dy -= h * std::floor(dy / h + 0.5);
    }
    return {dx, dy};
}

} // namespace

TEST(AnimalFurCheetahPattern, StillCoatsAreSoftRimmedDiscs) {
    // Without variation every spot is a disc of (0.1 + 0.4 × size) spacings with a rim 1.5
    // pixels wide; discs below half a spacing never overlap, so each pixel is one composite.
    const struct Case {
        const char* name;
        CoatSettings settings;
    } cases[] = {
        {"smallest spots", {28, 0, 0, 1, false}},
        {"middling spots", {28, 40, 0, 2, false}},
        {"wide spacing", {45, 30, 0, 3, false}},
        {"seamless, spots wrap", {28, 40, 0, 4, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoatSettings& s = c.settings;
        CoatRender<uchar> r(s, 200, 150);
        r.run(kCheetah.draw8);
        const std::vector<Vector2<double>> centres = centresOf(s, Rect(0, 0, 200, 150), 1.0);
        const double radius = (0.1 + 0.004 * s.size) * s.spacing;
        long wrong = 0, spotPixels = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                double coverage = 0.0;
                for (const Vector2<double>& centre : centres) {
                    const Vector2<double> d = offset(centre, x, y, s.tile, 200, 150);
                    coverage = std::max(coverage, (radius - std::sqrt(d.x * d.x + d.y * d.y)) / 1.5);
                }
                const int a = int(std::min(coverage, 1.0) * 255);
                for (int ch = 0; ch < 3; ++ch) {
                    const int expected = a > 0 ? ((255 - a) * kBase[ch] + a * kSpot[ch]) / 255 : kBase[ch];
                    if (std::abs(r.at(x, y)[ch] - expected) > 1)
                        ++wrong;
                }
                spotPixels += a == 255;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(spotPixels, 100);
    }
}

TEST(AnimalFurCheetahPattern, VariationRoughensTheRimsButKeepsTheCentres) {
    const CoatSettings still{28, 60, 0, 5, false};
    CoatSettings rough = still;
    rough.variation = 60;
    CoatRender<uchar> a(still, 200, 150), b(rough, 200, 150);
    a.run(kCheetah.draw8);
    b.run(kCheetah.draw8);
    long differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            differing += std::fabs(a.spotness(x, y) - b.spotness(x, y)) > 0.5;
    EXPECT_GT(differing, 300);
    for (const Vector2<double>& c : centresOf(rough, Rect(0, 0, 200, 150), 1.0)) {
        const int x = int(std::lround(c.x)), y = int(std::lround(c.y));
        if (x >= 0 && x < 200 && y >= 0 && y < 150) {
            EXPECT_TRUE(b.isSpot(x, y)) << x << "," << y;
        }
    }
}

TEST(AnimalFurCheetahPattern, SeamlessLargeSpotsFollowTheAskedSpacing) {
    // The tile caps the placer's spacing at a fifth of its short side (30 here); the spots keep
    // the radius of the spacing asked for, so they overlap into a nearly solid coat.
    CoatRender<uchar> r({120, 100, 0, 2, true}, 200, 150);
    r.run(kCheetah.draw8);
    EXPECT_GT(r.spotShare(), 0.95);

    // A spot wider than the whole tile leaves no base colour at all.
    CoatRender<ushort> solid({999, 70, 50, 2, true}, 120, 90);
    solid.run(kCheetah.draw16);
    EXPECT_EQ(solid.spotShare(), 1.0);
}

TEST(AnimalFurCheetahPattern, PollsAbortOncePerSpot) {
    const CoatSettings s{28, 70, 50, 1, false};
    long scatterPolls = 0;
    const std::size_t spots = centresOf(s, Rect(0, 0, 200, 150), 1.0, &scatterPolls).size();
    CoatRender<uchar> r(s, 200, 150);
    r.run(kCheetah.draw8);
    EXPECT_EQ(r.abortTester.polls(), scatterPolls + long(spots));

    CoatRender<uchar> aborted(s, 200, 150, 1.0, Rect(), scatterPolls + 5);
    EXPECT_THROW(aborted.run(kCheetah.draw8), RenderAbortException);
    EXPECT_EQ(aborted.abortTester.polls(), scatterPolls + 5);
}

TEST(AnimalFurCheetahPattern, SeedDecidesTheCoat) {
    expectSeedDecidesTheCoat(kCheetah, {28, 70, 50, 1, false});
}

TEST(AnimalFurCheetahPattern, PaintsColourOnlyAndDepthsAgree) {
    expectColourOnlyAndDepthsAgree(kCheetah, {28, 70, 50, 1, false});
}

TEST(AnimalFurCheetahPattern, PartsMatchTheWhole) {
    expectPartsMatchTheWhole(kCheetah, {28, 70, 50, 1, false});
}

TEST(AnimalFurCheetahPattern, PreviewsShowTheSameCoat) {
    expectPreviewsShowTheSameCoat(kCheetah, {40, 70, 50, 1, false});
}

TEST(AnimalFurCheetahPattern, ProgressStaysInRange) {
    expectProgressInRange(kCheetah, {28, 70, 50, 1, false});
}

TEST(AnimalFurCheetahPattern, OutOfRangeSettingsAreClamped) {
    expectOutOfRangeSettingsAreClamped(kCheetah);
}

TEST(AnimalFurCheetahPattern, SaveForViewing) {
    saveCoatsForViewing(kCheetah, "cheetah");
}
