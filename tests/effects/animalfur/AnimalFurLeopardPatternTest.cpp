/*
 * Tests the leopard coat at two levels: the perturber is asked for single values, and the finished
 * coat is drawn through PatternRun and judged by the red of its pixels. The perturber is held to
 * its stated amplitude, and one told to keep a rectangle is compared with one that works
 * everything out. The pixel tests rebuild the spot scatter to know where cells lie, or measure
 * shares and seam steps where no exact value is known.
 */
#include "AnimalFurPatternTestSupport.h"

#include "effects/animalfur/patterns/AnimalFurLeopardPerturber.h"
#include "renderkit/fields/SpotPlacer.h"

#include <cstring>

using namespace furtest;

TEST(AnimalFurLeopardPattern, CoatBasics) {
    expectCoatBasics(drawLeopardPattern<uchar>, drawLeopardPattern<ushort>, PresetCoat{});
}

TEST(AnimalFurLeopardPerturber, AmplitudeIsAShareOfTheCellInRenderPixels) {
    const AnimalFurPatternSettings settings =
        AnimalFurPatternSettings::read(PresetCoat{}.parameters(), Rect(0, 0, 100, 80));
    for (double scale : {1.0, 4.0}) {
        const AnimalFurLeopardPerturber p(settings, scale, Rect(0, 0, 100, 80), 20.0, 0.3);
        // A cell of 20 full-resolution pixels with share 0.3 gives 6 render pixels at scale 1 and
        // 1.5 at scale 4.
        EXPECT_DOUBLE_EQ(p.maxPerturbation(), 0.3 * 20.0 / scale);
        double largest = 0.0;
        for (int y = -40; y < 120; y += 2)
            for (int x = -40; x < 140; x += 2)
                largest = std::max(largest, std::fabs(p.perturbationAt(x, y)));
        EXPECT_LE(largest, p.maxPerturbation());
        // The upper bound alone would also pass for a perturber that returns 0 everywhere.
        EXPECT_GT(largest, 0.3 * p.maxPerturbation());
    }
    const AnimalFurLeopardPerturber none(settings, 1.0, Rect(0, 0, 100, 80), 20.0, 0.0);
    EXPECT_EQ(none.maxPerturbation(), 0.0);
    EXPECT_EQ(none.perturbationAt(13, 17), 0.0);
}

// Values kept for a rectangle are the field's own to the bit (a -0 stays -0), asked for once or
// again, inside it or not, plain or seamless; a rectangle too large to keep leaves the perturber
// working every value out.
TEST(AnimalFurLeopardPerturber, KeptValuesAreTheFieldsOwn) {
    for (bool tile : {false, true}) {
        PresetCoat coat;
        coat.tile = tile;
        const AnimalFurPatternSettings settings =
            AnimalFurPatternSettings::read(coat.parameters(), Rect(0, 0, 100, 80));
        const AnimalFurLeopardPerturber plain(settings, 1.0, Rect(0, 0, 100, 80), 20.0, 0.3);
        // The first rectangle is smaller than the area walked below, so values are asked for
        // inside and outside it; the second starts at negative coordinates, which an index into
        // kept values has to offset.
        for (const Rect& kept : {Rect(10, 5, 60, 45), Rect(-7, -3, 93, 60), Rect(0, 0, 4000, 4000)}) {
            SCOPED_TRACE(testing::Message()
                         << "tile " << tile << ", kept from " << kept.left << " wide " << kept.width());
            AnimalFurLeopardPerturber memo(settings, 1.0, Rect(0, 0, 100, 80), 20.0, 0.3);
            memo.keepValuesIn(kept);
            // The second pass steps two columns at a time, asking again for values the first pass
            // already fetched.
            for (int pass = 0; pass < 2; ++pass)
                for (int y = -3; y < 60; ++y)
                    for (int x = -3; x < 80; x += 1 + pass) {
                        const double a = memo.perturbationAt(x, y), b = plain.perturbationAt(x, y);
                        // Comparing bytes tells -0 from 0, which == would treat as equal.
                        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << x << "," << y << ": " << a << " " << b;
                    }
        }
    }
}

TEST(AnimalFurLeopardPattern, CellCentresTakeTheFillColour) {
    // Large spots with straight outlines leave the middle of every closed cell to the fill, 70 %
    // of the way from the spot colour to the base colour; the scatter made again is the oracle.
    PresetCoat coat;
    coat.size = 100;
    coat.variation = 0;
    const int w = 200, h = 150;
    SpotPlacer placer(coat.seed, Rect(0, 0, w, h), coat.spacing, false, 1);
    DummyAbortTester never;
    placer.scatter(never, nullptr, 0, 1, 2, 1.48);
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, 1.0);
    // With spot 20 and base 240 this is 20 + 154 + 0.5, cut to 174.
    const int fill8 = int(20 + (240 - 20) * 0.7 + 0.5);
    const int base16 = (240 * 32768 + 127) / 255, spot16 = (20 * 32768 + 127) / 255;
    // The same mix in 16 bits runs from 2570 to 30840 and gives 22359.
    const int fill16 = int(spot16 + (base16 - spot16) * 0.7 + 0.5);

    PatternRun<uchar> a(coat, w, h);
    PatternRun<ushort> b(coat, w, h);
    a.run(drawLeopardPattern<uchar>);
    b.run(drawLeopardPattern<ushort>);
    int checked = 0;
    CellPolygon cell;
    for (const Vector2<double>& c : centres) {
        const IntPoint p{int(std::lround(c.x)), int(std::lround(c.y))};
        placer.voronoiCell(c, 0.1 * coat.spacing, cell, 1.0);
        // A centre may round to a pixel outside: x = 199.6 becomes 200, one past the last column
        // of a 200-pixel image.
        if (cell.empty() || !a.pattern.bounds().contains(p))
            continue;
        EXPECT_EQ(a.at(p.x, p.y)[0], fill8);
        EXPECT_NEAR(b.at(p.x, p.y)[0], fill16, 2);
        ++checked;
    }
    // Without this the loop could skip every centre and still pass.
    EXPECT_GT(checked, 10);
    // Dots of the spot colour, base-colour bands between the cells.
    EXPECT_GT(a.shareOfRed(20, 30), 0.05);
    EXPECT_GT(a.shareOfRed(240, 3), 0.05);
}

TEST(AnimalFurLeopardPattern, SpotSizeNarrowsTheBands) {
    // Gaps of 0.49 spacings at size 0 leave mostly base colour; 0.1 at size 100 mostly cells.
    PresetCoat small, large;
    small.size = 0;
    large.size = 100;
    PatternRun<uchar> a(small, 200, 150), b(large, 200, 150);
    a.run(drawLeopardPattern<uchar>);
    b.run(drawLeopardPattern<uchar>);
    EXPECT_GT(a.shareOfRed(240, 3), 0.8);
    EXPECT_LT(b.shareOfRed(240, 3), 0.5);
}

TEST(AnimalFurLeopardPattern, SeamlessCoatWrapsAtTheEdges) {
    PresetCoat coat;
    coat.tile = true;
    PatternRun<uchar> run(coat, 200, 150);
    run.run(drawLeopardPattern<uchar>);
    const SeamSteps s = seamSteps(run);
    // The seam is held to the picture's own mean step: an inside step of 4 levels allows less than
    // 14 at the seam.
    EXPECT_LT(s.seamX, 3.0 * s.insideX + 2.0);
    EXPECT_LT(s.seamY, 3.0 * s.insideY + 2.0);
}

TEST(AnimalFurLeopardPattern, DISABLED_SaveForViewing) {
    for (int variation : {0, 50, 100}) {
        PresetCoat coat;
        coat.variation = variation;
        coat.spacing = 60;
        PatternRun<uchar> run(coat, 600, 400);
        run.run(drawLeopardPattern<uchar>);
        // The temporary QByteArray lives until the end of the full expression, so the pointer
        // stays valid during the call.
        saveForViewing(run, QByteArray("leopard-" + QByteArray::number(variation)).constData());
    }
    PresetCoat coat;
    coat.tile = true;
    coat.spacing = 60;
    PatternRun<uchar> run(coat, 600, 400);
    run.run(drawLeopardPattern<uchar>);
    saveForViewing(run, "leopard-tile");
}
