#include "effects/animalfur/AnimalFurRootSet.h"
#include "effects/animalfur/AnimalFurSettings.h"
#include "render/RenderContext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lustrane;

namespace {

// A part's roots are the whole set's roots inside it, in the whole set's painting order, however
// many bands of rows the part spans and wherever it is cut.
TEST(AnimalFurRootSet, RootsOfAPartKeepThePaintingOrderOfTheWhole) {
    const Rect shape(0, 0, 90, 330); // six bands of 64 rows, the last one short
    RenderContext<uchar> context;
    context.wholeImageBounds = context.maskRect = context.scaledMaskRect = context.scaledImageBounds = shape;
    AnimalFurSettings settings;
    settings.hairLength = 6.0;
    settings.rootProbability = 0.2;
    settings.seed = 5;
    const AnimalFurRootSet<uchar> roots(context, settings, nullptr, 0.0, 1.0);

    StrandRootList all;
    roots.rootsIn(shape.inflated(10), all);
    ASSERT_EQ(all.size(), roots.rootCount());
    ASSERT_GT(all.size(), 1000u);

    // Parts, and the lists of rectangles a seamless part's wrapped copies give.
    const RectList parts[] = {
        {Rect(10, 5, 40, 60)},                        // within one band
        {Rect(0, 50, 90, 70)},                        // two bands
        {Rect(20, 40, 70, 200)},                      // three bands
        {Rect(0, 60, 45, 300)},                       // five bands
        {Rect(-30, 100, 60, 400)},                    // past the shape
        {Rect(33, 128, 34, 129)},                     // one pixel on a band's first row
        {Rect(0, 0, 90, 330)},                        // the whole shape
        {Rect(100, 0, 120, 50)},                      // beside it
        {Rect(0, 0, 20, 30), Rect(70, 300, 90, 330)}, // two corners, bands apart
        {Rect(0, 0, 20, 70), Rect(70, 0, 90, 70), Rect(0, 310, 20, 330), Rect(70, 310, 90, 330)},
        {Rect(0, 10, 30, 20), Rect(0, 40, 30, 50)},      // two in one band
        {Rect(100, 0, 120, 50), Rect(10, 100, 20, 110)}, // one beside the shape
    };
    for (const RectList& part : parts) {
        SCOPED_TRACE(testing::Message() << part.size() << " " << part[0].left << " " << part[0].top << " "
                                        << part[0].right << " " << part[0].bottom);
        StrandRootList expected;
        for (const StrandRoot& r : all)
            for (const Rect& rect : part)
                if (rect.contains(IntPoint{r.x, r.y}))
                    expected.push_back(r);
        StrandRootList got;
        roots.rootsIn(part, got);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].x, expected[i].x) << i;
            ASSERT_EQ(got[i].y, expected[i].y) << i;
        }
    }
}

} // namespace
