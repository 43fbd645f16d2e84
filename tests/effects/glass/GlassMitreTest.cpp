// A whole picture under glass is bevelled inside its border, and at the corner facing the light
// the two faces meet in a mitre. The mitre is a crease, not a facet of its own: it must not
// catch the highlight as a bright line one pixel wide.

#include "EffectRenderTestSupport.h"
#include "effects/glass/GlassFilter.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(GlassMitre, CornerFacingTheLightHasNoBrightLine) {
    const Rect bounds(0, 0, 96, 80);
    auto in = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x)
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<uchar*>(in->pixelAddress(x, y))[c] = 60;
    const auto out =
        test::renderEffect<uchar>(test::umbrella(), in, true, test::effectDefaults<GlassFilter>());
    auto grey = [&](int x, int y) {
        const uchar* p = reinterpret_cast<const uchar*>(out->pixelAddress(x, y));
        return p[0] + p[1] + p[2];
    };
    // Along the diagonal from the top-left corner, no pixel outshines both of its neighbours
    // off the diagonal by more than a few levels.
    int streak = 0;
    for (int k = 2; k < 30; ++k)
        streak += grey(k, k) > std::max(grey(k + 1, k - 1), grey(k - 1, k + 1)) + 3 * 12;
    EXPECT_EQ(streak, 0);
}

} // namespace
