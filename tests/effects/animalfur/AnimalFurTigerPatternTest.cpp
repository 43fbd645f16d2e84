#include "AnimalFurPatternTestSupport.h"

#include "effects/animalfur/patterns/RectMapping.h"
#include "renderkit/fields/SpotPlacer.h"

using namespace furtest;

TEST(AnimalFurTigerPattern, CoatBasics) {
    expectCoatBasics(drawTigerPattern<uchar>, drawTigerPattern<ushort>, PresetCoat{});
}

TEST(RectMapping, MapsCornerPixelsOntoCornerPixels) {
    const RectMapping m(Rect(10, 2, 20, 12), Rect(0, 0, 91, 181));
    EXPECT_DOUBLE_EQ(m.scaleX(), 10.0);
    EXPECT_DOUBLE_EQ(m.scaleY(), 20.0);
    const Vector2<double> a = m.map({10, 2}), b = m.map({19, 11}), c = m.map({14.5, 7});
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(a.y, 0);
    EXPECT_DOUBLE_EQ(b.x, 90);
    EXPECT_DOUBLE_EQ(b.y, 180);
    EXPECT_DOUBLE_EQ(c.x, 45);
    EXPECT_DOUBLE_EQ(c.y, 100);
    // One pixel or none across: no span, the factor is a half.
    const RectMapping thin(Rect(0, 5, 1, 5), Rect(0, 0, 50, 50));
    EXPECT_DOUBLE_EQ(thin.scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(thin.scaleY(), 0.5);
}

TEST(AnimalFurTigerPattern, StraightStripesStandOnTheStretchedCentres) {
    // Variation 0 bends nothing, so every stripe is centred on its stretched spot centre: the
    // scatter made again over the squeezed rectangle is an oracle for where they stand.
    PresetCoat coat;
    coat.variation = 0;
    coat.size = 60;
    const int w = 300, h = 240;
    const Rect squeezed(0, 0, w, 40); // 240 / 6
    SpotPlacer placer(coat.seed, squeezed, coat.spacing, false, 1);
    DummyAbortTester never;
    placer.scatter(never, nullptr, 0, 1, 2, 1.48);
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, 1.0);
    const RectMapping stretch(squeezed, Rect(0, 0, w, h));
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        PatternRun<uchar> run(coat, w, h, scale);
        run.run(drawTigerPattern<uchar>);
        int checked = 0;
        for (const Vector2<double>& c : centres) {
            const Vector2<double> p = stretch.map(c);
            const int x = int(std::lround(p.x / scale)), y = int(std::lround(p.y / scale));
            if (!run.pattern.bounds().contains(IntPoint{x, y}))
                continue;
            EXPECT_EQ(run.at(x, y)[0], 20) << x << "," << y;
            ++checked;
        }
        EXPECT_GT(checked, 5);
        // Upright stripes: colour changes far more often along a row than down a column.
        long alongRows = 0, downColumns = 0;
        run.edgeCrossings(alongRows, downColumns);
        EXPECT_GT(alongRows, 4 * downColumns);
    }
}

TEST(AnimalFurTigerPattern, StripeWidthFollowsTheSpotSize) {
    // Half-widths of a tenth to four tenths of the spacing: the share of stripe colour grows with
    // the size, roughly fourfold from 0 to 100.
    PresetCoat thin, wide;
    thin.size = 0;
    wide.size = 100;
    thin.variation = wide.variation = 0;
    PatternRun<uchar> a(thin, 200, 150), b(wide, 200, 150);
    a.run(drawTigerPattern<uchar>);
    b.run(drawTigerPattern<uchar>);
    const double s0 = a.markCover(), s1 = b.markCover();
    EXPECT_GT(s1, 2.5 * s0) << s0 << " " << s1;
    EXPECT_LT(s1, 6.0 * s0) << s0 << " " << s1;
}

TEST(AnimalFurTigerPattern, SeamlessCoatWrapsAtTheEdges) {
    PresetCoat coat;
    coat.tile = true;
    PatternRun<uchar> run(coat, 200, 150);
    run.run(drawTigerPattern<uchar>);
    const SeamSteps s = seamSteps(run);
    EXPECT_LT(s.seamX, 3.0 * s.insideX + 2.0);
    EXPECT_LT(s.seamY, 3.0 * s.insideY + 2.0);
}

TEST(AnimalFurTigerPattern, DISABLED_SaveForViewing) {
    for (bool tile : {false, true}) {
        PresetCoat coat;
        coat.tile = tile;
        coat.spacing = 30;
        PatternRun<uchar> run(coat, 600, 400);
        run.run(drawTigerPattern<uchar>);
        saveForViewing(run, tile ? "tiger-tile" : "tiger");
    }
}
