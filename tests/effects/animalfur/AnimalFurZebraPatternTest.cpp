/*
 * Paints the zebra coat through PatternRun with a PresetCoat for settings and inspects the
 * resulting pixels. One test traces StripeGenerator with the coat's seed and looks for stripe
 * colour at its points, another compares the steps across the tile's seam with those inside it,
 * and the disabled one only saves pictures.
 */
#include "AnimalFurPatternTestSupport.h"

#include "renderkit/fields/StripeGenerator.h"

using namespace furtest;

TEST(AnimalFurZebraPattern, CoatBasics) {
    expectCoatBasics(drawZebraPattern<uchar>, drawZebraPattern<ushort>, PresetCoat{});
}

TEST(AnimalFurZebraPattern, StripesLieWhereTheGeneratorTracesThem) {
    // The generator traced again with the coat's settings (spacing 30, size 50 and variation 0: a
    // half-width of 0.25 spacings, slant 6, waviness 0.1) is an oracle for where the stripes run.
    PresetCoat coat;
    coat.spacing = 30.0;
    coat.size = 50;
    coat.variation = 0;
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        PatternRun<uchar> run(coat, 200, 150, scale);
        run.run(drawZebraPattern<uchar>);
        // The generator works in full-size coordinates at both scales; only its finished points
        // are divided by the scale.
        StripeGenerator generator(false, Rect(0, 0, 200, 150), 30.0, coat.seed, 6.0, 0.1, 0.25 * 30.0);
        generator.seedStripe(false);
        generator.seedStripe(false);
        while (generator.hasStripes())
            generator.step();
        long checked = 0;
        for (const std::vector<StripePoint>* stripe : generator.stripeList())
            for (const StripePoint& p : *stripe) {
                const int x = int(std::lround(p.x / scale)), y = int(std::lround(p.y / scale));
                // Stripes may run past the pattern, and near a thin stripe's edge the rounded
                // pixel could miss the full colour. The nominal half-width of 7.5 is still 3.75 at
                // scale 2, above the limit.
                if (x < 0 || y < 0 || x >= run.pattern.bounds().right || y >= run.pattern.bounds().bottom ||
                    p.halfWidth / scale < 2.5)
                    continue;
                EXPECT_EQ(run.at(x, y)[0], 20) << x << "," << y;
                ++checked;
            }
        // Without this the loop could pass by skipping every point.
        EXPECT_GT(checked, 20);
        // Stripes run up and down: colour changes far more often along a row than down a column.
        long alongRows = 0, downColumns = 0;
        run.edgeCrossings(alongRows, downColumns);
        EXPECT_GT(alongRows, 3 * downColumns);
    }
}

TEST(AnimalFurZebraPattern, SeamlessCoatWrapsAtTheEdges) {
    PresetCoat coat;
    coat.tile = true;
    coat.variation = 80;
    PatternRun<uchar> run(coat, 200, 150);
    run.run(drawZebraPattern<uchar>);
    const SeamSteps s = seamSteps(run);
    // The added 2 keeps the bound above zero where the coat is nearly flat inside.
    EXPECT_LT(s.seamX, 3.0 * s.insideX + 2.0);
    EXPECT_LT(s.seamY, 3.0 * s.insideY + 2.0);
}

TEST(AnimalFurZebraPattern, DISABLED_SaveForViewing) {
    for (bool tile : {false, true}) {
        PresetCoat coat;
        coat.tile = tile;
        coat.spacing = 40;
        PatternRun<uchar> run(coat, 600, 400);
        run.run(drawZebraPattern<uchar>);
        saveForViewing(run, tile ? "zebra-tile" : "zebra");
        PatternRun<uchar> preview(coat, 600, 400, 2.0);
        preview.run(drawZebraPattern<uchar>);
        saveForViewing(preview, tile ? "zebra-tile-half" : "zebra-half");
    }
}
