/*
 * Draws giraffe coats and checks them against patch centres worked out independently. patchesOf
 * runs a SpotPlacer of its own to learn where the patches lie, and depthInCell turns those centres
 * into the expected shape pixel by pixel. This works only while patchesOf places spots with the
 * same arguments as the pattern, so the two have to change together. The later tests pass kGiraffe
 * to checks shared with other coats.
 */
#include "AnimalFurCoatTestSupport.h"

#include "renderkit/fields/SpotPlacer.h"

using namespace lustrane;
using namespace lustrane::coattest;

namespace {

const Coat kGiraffe{drawGiraffePattern<uchar>, drawGiraffePattern<ushort>};

struct Patches {
    std::vector<Vector2<double>> centres; // full resolution
    double spacing = 0.0;                 // the placer's
    // Kept apart so that the abort test can tell the polls of the scattering from those of the
    // drawing.
    long scatterPolls = 0;
};

Patches patchesOf(const CoatSettings& s, const Rect& area) {
    SpotPlacer placer(s.seed, area, s.spacing, s.tile, 1);
    CountingAbortTester counter;
    // The pattern must scatter with the same limits, since other numbers here would move the
    // centres and change the poll count.
    placer.scatter(counter, nullptr, 0.0, 1.0, 2, 1.48);
    Patches p;
    p.scatterPolls = counter.polls();
    // Taken from the placer because it can differ from s.spacing: a seamless tile may cap it, as
    // the case with spacing 80 expects.
    p.spacing = placer.spacing();
    placer.allSpots(p.centres, 1.0);
    return p;
}

// q moved by whole tiles to lie nearest to p when wrapping.
Vector2<double> nearestImage(const Vector2<double>& q, const Vector2<double>& p, bool wrap, double w,
                             double h) {
    if (!wrap)
        return q;
    // Rounds the distance to a whole number of tiles. With w = 200, p.x = 5 and q.x = 190,
    // floor(-185 / 200 + 0.5) is -1, so q moves to -10, which is 15 away instead of 185.
    return {q.x + w * std::floor((p.x - q.x) / w + 0.5), q.y + h * std::floor((p.y - q.y) / h + 0.5)};
}

// Brute force over every centre: how far p lies inside the shrunk Voronoi cell it falls in.
double depthInCell(const Patches& patches, double inset, const Vector2<double>& p, bool wrap, double w,
                   double h) {
    // Needs at least one centre, because centres[nearest] is read after the loop even if nothing
    // was found.
    std::size_t nearest = 0;
    double best = 1e300;
    for (std::size_t i = 0; i < patches.centres.size(); ++i) {
        const Vector2<double> c = nearestImage(patches.centres[i], p, wrap, w, h);
        const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    const Vector2<double> c = nearestImage(patches.centres[nearest], p, wrap, w, h);
    // Stands as the result when there is no second centre, and caps the depth otherwise; it is far
    // above the 1.5 pixels where the softening ends.
    double depth = 100.0;
    for (std::size_t i = 0; i < patches.centres.size(); ++i) {
        // The centre's distance to itself is zero and would be divided by below.
        if (i == nearest)
            continue;
        // Neighbours are wrapped around the centre c, not around p, so that the cell's sides stay
        // the same for each pixel in it.
        const Vector2<double> q = nearestImage(patches.centres[i], c, wrap, w, h);
        const double pq = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        const double cq = std::sqrt((q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y));
        // The fraction is the distance from p to the line halfway between c and q. With c at 0, q
        // at 10 and p at 3 it is (49 - 9) / 20 = 2, and the halfway line is indeed at 5. The
        // smallest value belongs to the closest side, and it turns negative in the lanes.
        depth = std::min(depth, (pq - best) / (2.0 * cq) - inset);
    }
    return depth;
}

} // namespace

TEST(AnimalFurGiraffePattern, StillCoatsAreShrunkVoronoiCells) {
    // Without variation every patch is its centre's Voronoi cell with each side moved in by the
    // gap, softened over 1.5 pixels.
    const struct Case {
        const char* name;
        CoatSettings settings;
    } cases[] = {
        {"default size", {28, 70, 0, 1, false}},
        {"narrow lanes", {36, 100, 0, 2, false}},
        {"wide lanes", {30, 0, 0, 3, false}},
        {"seamless", {28, 60, 0, 4, true}},
        {"seamless, spacing capped by the tile", {80, 60, 0, 5, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoatSettings& s = c.settings;
        CoatRender<uchar> r(s, 200, 150);
        r.run(kGiraffe.draw8);
        const Patches patches = patchesOf(s, Rect(0, 0, 200, 150));
        // The gap on each side as a share of the spacing: 0.4 for size 0, 0.127 for size 70 and
        // 0.01 for size 100.
        const double inset = std::min(0.49, 0.4 - 0.0039 * s.size) * patches.spacing;
        long wrong = 0, spotPixels = 0, basePixels = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const double depth = depthInCell(patches, inset, {double(x), double(y)}, s.tile, 200, 150);
                // Coverage rises linearly over the first 1.5 pixels and is truncated: a depth of
                // 0.75 gives int(127.5) = 127.
                const int a = depth > 0.0 ? int(std::min(depth / 1.5, 1.0) * 255) : 0;
                bool ok = true;
                for (int ch = 0; ch < 3; ++ch) {
                    const int expected = ((255 - a) * kBase[ch] + a * kSpot[ch]) / 255;
                    ok = ok && std::abs(r.at(x, y)[ch] - expected) <= 1;
                }
                wrong += !ok;
                spotPixels += a == 255;
                basePixels += a == 0;
            }
        EXPECT_EQ(wrong, 0);
        // Both counts make sure the picture holds full patches and bare lanes, so that a uniform
        // coat can't pass.
        EXPECT_GT(spotPixels, 1000);
        EXPECT_GT(basePixels, 200);
    }
}

TEST(AnimalFurGiraffePattern, SpotSizeNarrowsTheLanes) {
    double previous = -1.0;
    for (int size : {0, 30, 70, 100}) {
        CoatRender<uchar> r({28, size, 40, 6, false}, 200, 150);
        r.run(kGiraffe.draw8);
        const double share = r.spotShare();
        EXPECT_GT(share, previous) << size;
        previous = share;
    }
    EXPECT_GT(previous, 0.8);
}

TEST(AnimalFurGiraffePattern, VariationWobblesTheOutlinesButKeepsTheCentres) {
    const CoatSettings still{28, 70, 0, 7, false};
    CoatSettings wobbly = still;
    wobbly.variation = 80;
    CoatRender<uchar> a(still, 200, 150), b(wobbly, 200, 150);
    a.run(kGiraffe.draw8);
    b.run(kGiraffe.draw8);
    long differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            differing += std::fabs(a.spotness(x, y) - b.spotness(x, y)) > 0.5;
    EXPECT_GT(differing, 600);
    // patchesOf ignores the variation, so these are the centres of both coats. Some may lie
    // outside the picture, hence the bounds test.
    for (const Vector2<double>& c : patchesOf(wobbly, Rect(0, 0, 200, 150)).centres) {
        const int x = int(std::lround(c.x)), y = int(std::lround(c.y));
        if (x >= 0 && x < 200 && y >= 0 && y < 150) {
            EXPECT_TRUE(b.isSpot(x, y)) << x << "," << y;
        }
    }
}

TEST(AnimalFurGiraffePattern, PollsAbortOncePerPatch) {
    const CoatSettings s{28, 70, 50, 1, false};
    const Patches patches = patchesOf(s, Rect(0, 0, 200, 150));
    CoatRender<uchar> r(s, 200, 150);
    r.run(kGiraffe.draw8);
    EXPECT_EQ(r.abortTester.polls(), patches.scatterPolls + long(patches.centres.size()));

    // The last argument is the poll that aborts. Five past the scattering falls within the drawing
    // of the patches, and the count must then stop there.
    CoatRender<uchar> aborted(s, 200, 150, 1.0, Rect(), patches.scatterPolls + 5);
    EXPECT_THROW(aborted.run(kGiraffe.draw8), RenderAbortException);
    EXPECT_EQ(aborted.abortTester.polls(), patches.scatterPolls + 5);
}

TEST(AnimalFurGiraffePattern, SeedDecidesTheCoat) {
    expectSeedDecidesTheCoat(kGiraffe, {28, 70, 50, 1, false});
}

TEST(AnimalFurGiraffePattern, PaintsColourOnlyAndDepthsAgree) {
    expectColourOnlyAndDepthsAgree(kGiraffe, {28, 70, 50, 1, false});
}

TEST(AnimalFurGiraffePattern, PartsMatchTheWhole) {
    expectPartsMatchTheWhole(kGiraffe, {28, 70, 50, 1, false});
}

TEST(AnimalFurGiraffePattern, PreviewsShowTheSameCoat) {
    expectPreviewsShowTheSameCoat(kGiraffe, {40, 70, 50, 1, false});
}

TEST(AnimalFurGiraffePattern, ProgressStaysInRange) {
    expectProgressInRange(kGiraffe, {28, 70, 50, 1, false});
}

TEST(AnimalFurGiraffePattern, OutOfRangeSettingsAreClamped) {
    expectOutOfRangeSettingsAreClamped(kGiraffe);
}

TEST(AnimalFurGiraffePattern, SaveForViewing) {
    saveCoatsForViewing(kGiraffe, "giraffe");
}
