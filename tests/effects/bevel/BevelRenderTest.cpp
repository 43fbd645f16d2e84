/*
 * Renders bevelled pictures and compares them sample by sample, with 8-bit and 16-bit samples. The
 * tests hold three properties: the pixels do not depend on how the work is split into tiles and
 * threads, pixels outside the mask keep their values, and a filter used again gives what a new one
 * gives. Each test builds ramp pictures, masks and parameter maps, and sends them through the
 * render helpers. For its reference, the first test cuts the global thread pool down to one thread
 * for a while.
 */
#include "EffectRenderTestSupport.h"
#include "effects/bevel/BevelFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Neither side is a multiple of the tile edge of 50 used with it: 173 leaves a column of 23 and
// 131 a row of 31, so partial tiles are rendered too.
const Rect kBevelRenderBounds(0, 0, 173, 131);

template <class T> class BevelRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BevelRender, SampleTypes);

// Tilings, thread counts, seeds and depths are checked by the sweep over every effect.

struct OnePoolThread {
    // The old count is saved in the initialiser, before the body overwrites it. The pool belongs
    // to the whole process, so the limit also holds for other work queued there while this object
    // lives.
    OnePoolThread() : m_count(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    // Restoring the count here also covers a scope left early by an exception, so later tests get
    // their threads back.
    ~OnePoolThread() { QThreadPool::globalInstance()->setMaxThreadCount(m_count); }

private:
    int m_count;
};

// Shapes tall enough for the distances to be measured in several bands at
// once, with the width in pixels and adaptive, inside and outside.
TYPED_TEST(BevelRender, TallShapesGiveThePixelsOfOneThreadOnAnyTiles) {
    using T = TypeParam;
    struct Case {
        Rect bounds;
        Rect selection;
        std::int32_t placement;
        ScaledValue width;
        double smoothness; // above 20 blurs the top of the bevel
    };
    // Placement and kind of width meet in all four combinations, and the smoothness lies on both
    // sides of 20. The selections are 610 to 785 rows high.
    const Case cases[] = {
        {Rect(0, 0, 90, 700), Rect(8, 15, 83, 690), BevelFilter::kInside,
         ScaledValue(ScaledValue::kFixed, 14), 50},
        {Rect(0, 0, 90, 700), Rect(20, 40, 70, 650), BevelFilter::kOutside,
         ScaledValue(ScaledValue::kFixed, 9), 10},
        {Rect(0, 0, 100, 800), Rect(5, 5, 97, 790), BevelFilter::kInside,
         ScaledValue(ScaledValue::kAdaptive, 40), 10},
        {Rect(0, 0, 61, 700), Rect(10, 30, 50, 670), BevelFilter::kOutside,
         ScaledValue(ScaledValue::kAdaptive, 70), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounds.bottom);
        const BufferPtr input = test::rampPicture<T>(c.bounds, 3);
        // The buffer covers just the selection but is addressed in picture coordinates, so the
        // loops run between the selection's own edges.
        auto mask = std::make_shared<VTImageBuffer>(c.selection, static_cast<int>(sizeof(T)), 1);
        const double cx = (c.selection.left + c.selection.right) / 2.0;
        const double cy = (c.selection.top + c.selection.bottom) / 2.0;
        for (int y = c.selection.top; y < c.selection.bottom; ++y)
            for (int x = c.selection.left; x < c.selection.right; ++x) {
                // Adding 0.5 moves to the pixel's centre, and dividing by half the size puts the
                // edge of the ellipse at distance 1.
                const double dx = (x + 0.5 - cx) / (c.selection.width() / 2.0);
                const double dy = (y + 0.5 - cy) / (c.selection.height() / 2.0);
                // Coverage rises over the outer sixth of the radius: 0 from distance 1 outwards,
                // 0.6 at 0.9, and full from 5/6 inwards.
                const double a = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 6.0, 0.0, 1.0);
                *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = static_cast<T>(a * SampleTraits<T>::full);
            }
        ParameterMap parameters = test::effectDefaults<BevelFilter>();
        parameters.insert(BevelFilter::kPlacement, c.placement);
        parameters.insert(BevelFilter::kWidth, c.width.toString());
        parameters.insert(BevelFilter::kSmoothness, c.smoothness);
        // Declared outside the block so that the picture outlives the thread limit; the tiled
        // renders below run with the pool's former count.
        BufferPtr reference;
        {
            // One pool thread: the bands and blur parts of the reference run one after another.
            OnePoolThread one;
            // An edge of 100000 is larger than each of the pictures, so the reference is a single
            // tile.
            reference =
                test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, c.selection);
        }
        // Without this, a filter that changed nothing would pass the comparisons below.
        EXPECT_FALSE(test::sameSamples(*reference, *input));
        // An edge of 61 cuts the 90-wide pictures into two columns and 700 rows into twelve tiles.
        // 256 is wider than each picture, so it splits by height alone, 700 rows into three.
        for (int edge : {61, 256}) {
            SCOPED_TRACE(edge);
            const BufferPtr tiled =
                test::renderTiled<T>(edge, test::umbrella(), input, true, parameters, mask, c.selection);
            EXPECT_TRUE(test::sameSamples(*reference, *tiled));
        }
    }
}

TYPED_TEST(BevelRender, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kBevelRenderBounds, 3);
    const BufferPtr mask = test::leftColumnsMask<T>(kBevelRenderBounds, 80);
    const BufferPtr out =
        test::renderTiled<T>(50, test::umbrella(), input, true, test::effectDefaults<BevelFilter>(), mask);
    EXPECT_EQ(test::changedPixels(*out, *input, 80, kBevelRenderBounds.right, 3), 0);
    // More than 80 × 131 / 2 = 5240 of the masked pixels have to change, so an untouched picture
    // cannot pass this test.
    EXPECT_GT(test::changedPixels(*out, *input, 0, 80, 3), 80 * kBevelRenderBounds.bottom / 2);
}

// A filter keeps a render's large images for its next render: whatever ran
// before, a render gives the pixels of a fresh filter.
TYPED_TEST(BevelRender, RendersAfterOthersGiveAFreshFiltersPixels) {
    using T = TypeParam;
    const BufferPtr input = test::rampPicture<T>(kBevelRenderBounds, 3);
    const BufferPtr smaller = test::rampPicture<T>(Rect(0, 0, 97, 88), 3);
    const BufferPtr mask = test::leftColumnsMask<T>(kBevelRenderBounds, 80);
    const BufferPtr smallerMask = test::leftColumnsMask<T>(smaller->bounds, 60);
    ParameterMap inside = test::effectDefaults<BevelFilter>();
    ParameterMap outside = inside;
    outside.insert(BevelFilter::kPlacement, BevelFilter::kOutside);
    ParameterMap rounded = inside;
    rounded.insert(BevelFilter::kRoundCorners, 60);
    struct Case {
        const BufferPtr* picture;
        const BufferPtr* mask;
        const ParameterMap* parameters;
    };
    // The plain inside render returns after a smaller picture and after rounded corners, so it
    // meets images kept from another size and from other settings.
    const Case cases[] = {{&input, &mask, &inside},          {&input, &mask, &outside},
                          {&smaller, &smallerMask, &inside}, {&input, &mask, &inside},
                          {&input, &mask, &rounded},         {&input, &mask, &inside}};
    // This one filter runs through the whole list in order, while each reference gets a new one.
    const std::shared_ptr<Filter> kept = test::umbrella();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const BufferPtr again = test::renderEffect<T>(kept, *c.picture, true, *c.parameters, *c.mask);
        const BufferPtr fresh =
            test::renderTiled<T>(100000, test::umbrella(), *c.picture, true, *c.parameters, *c.mask);
        EXPECT_TRUE(test::sameSamples(*fresh, *again));
    }
}

} // namespace
