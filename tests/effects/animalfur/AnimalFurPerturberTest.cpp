/*
 * Checks the noise that displaces the edges of fur marks by sampling perturbers over pixel grids.
 * Bounds are tested from both sides: no sample may exceed the stated maximum, and the largest must
 * pass a fifth of it, so neither runaway nor dead noise gets through. Other tests compare whole
 * grids between equal settings, different seeds, shifted positions and the two axes of a
 * displacement.
 */
#include "effects/animalfur/patterns/AnimalFurPerturber.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;
using namespace lustrane::animalfur;

namespace {

AnimalFurPatternSettings perturberCoat(int variation, bool seamless = false, int seed = 5) {
    AnimalFurPatternSettings s;
    s.variation = variation;
    s.tile = seamless;
    s.seed = seed;
    return s;
}

const Rect kRender(0, 0, 120, 80);

// Largest |perturbation| over a grid of pixels.
double largest(const AnimalFurPerturber& p) {
    double m = 0.0;
    // The grid runs well past the 120 by 80 render rectangle, since the bound has to hold outside
    // it too.
    for (int y = -50; y < 200; y += 3)
        for (int x = -50; x < 300; x += 3)
            m = std::max(m, std::fabs(p.perturbationAt(x, y)));
    return m;
}

} // namespace

TEST(AnimalFurPerturber, AmplitudesFollowTheVariation) {
    const double r = 10.0;
    struct Case {
        int variation;
        double bound;
    };
    // With r = 10 the bounds are 0, 1.8, 3 + 1.6 = 4.6 and 3.6 + 5.6 = 9.2; the second term counts
    // only variation above 30.
    const Case cases[] = {
        {0, 0.0},
        {30, r * 0.006 * 30},
        {50, r * 0.006 * 50 + r * 0.008 * 20},
        {100, r * 0.006 * 60 + r * 0.008 * 70}, // the edge part stops growing at 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variation);
        const AnimalFurPerturber p(perturberCoat(c.variation), 1.0, kRender, 28.0, r, r);
        EXPECT_NEAR(p.maxPerturbation(), c.bound, 1e-12);
        const double seen = largest(p);
        EXPECT_LE(seen, c.bound + 1e-12);
        // At variation 0 the bound is 0 and a strict comparison would fail, so exact zero is asked
        // for instead.
        if (c.bound > 0) {
            EXPECT_GT(seen, 0.2 * c.bound); // the noise really roughens the edge
        } else {
            EXPECT_EQ(seen, 0.0);
        }
    }
}

TEST(AnimalFurPerturber, SameSettingsGiveTheSameEdgeAndSeedsDiffer) {
    const AnimalFurPerturber a(perturberCoat(80), 2.0, kRender, 28.0, 6.0, 12.0);
    const AnimalFurPerturber b(perturberCoat(80), 2.0, kRender, 28.0, 6.0, 12.0);
    const AnimalFurPerturber other(perturberCoat(80, false, 6), 2.0, kRender, 28.0, 6.0, 12.0);
    int differing = 0;
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 120; x += 7) {
            EXPECT_EQ(a.perturbationAt(x, y), b.perturbationAt(x, y));
            differing += a.perturbationAt(x, y) != other.perturbationAt(x, y);
        }
    // The grid has 12 rows of 18 samples, 216 in all, so nearly half must change with the seed.
    EXPECT_GT(differing, 100);
}

TEST(AnimalFurPerturber, SeamlessEdgeRepeatsOverTheRenderRectangle) {
    const AnimalFurPerturber p(perturberCoat(80, true), 1.0, kRender, 20.0, 8.0, 8.0);
    for (int y = 0; y < 80; y += 5)
        for (int x = 0; x < 120; x += 5)
            EXPECT_NEAR(p.perturbationAt(x, y), p.perturbationAt(x + 120, y + 80), 1e-9) << x << "," << y;
}

TEST(AnimalFurGiraffePerturber, DisplacementIsBoundedAndItsComponentsIndependent) {
    const AnimalFurGiraffePerturber none(perturberCoat(50), 1.0, kRender, 40.0, 0.0);
    EXPECT_EQ(none.maxDisplacement(), 0.0);
    const AnimalFurGiraffePerturber p(perturberCoat(50), 2.0, kRender, 40.0, 0.25);
    EXPECT_DOUBLE_EQ(p.maxDisplacement(), 0.25 * 40.0 / 2.0);
    int differing = 0;
    double largest = 0.0;
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 120; x += 3) {
            const LustraneRasterize::Point d = p.displacementAt(x, y);
            const LustraneRasterize::Point z = none.displacementAt(x, y);
            EXPECT_EQ(z.x, 0.0);
            EXPECT_EQ(z.y, 0.0);
            EXPECT_LE(std::fabs(d.x), p.maxDisplacement());
            EXPECT_LE(std::fabs(d.y), p.maxDisplacement());
            largest = std::max(largest, std::fabs(d.x));
            differing += std::fabs(d.x - d.y) > 1e-6;
        }
    EXPECT_GT(largest, 0.2 * p.maxDisplacement());
    // Of 27 * 40 = 1080 samples more than 500 must have unequal components, which a single noise
    // field used for both axes would fail.
    EXPECT_GT(differing, 500);
}
