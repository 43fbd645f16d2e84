// Dust over a whole picture: every pixel's dust covers by twice its amount, thin dust as well,
// and it is shaded like the snow, so its sides turned from the light take the shadow colour.

#include "EffectRenderTestSupport.h"
#include "effects/snowdrift/SnowDriftFilter.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

struct DustCount {
    int darker = 0, brighter = 0, pixels = 0;
};

// Two tones side by side, opaque, as a photograph's shadows and walls; counts the pixels below
// the drift along the top edge, where only dust lies.
template <class T> DustCount dustOverGreys(int shadowStrength, int left, int right) {
    const Rect bounds(0, 0, 48, 40);
    auto in = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 3);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x)
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<T*>(in->pixelAddress(x, y))[c] =
                    static_cast<T>((x < 24 ? left + c * 2 : right + c * 2) * SampleTraits<T>::full / 255);
    ParameterMap p = test::effectDefaults<SnowDriftFilter>();
    p.insert(SnowDriftFilter::kDustAll, 40);
    p.insert(SnowDriftFilter::kDustBright, 40);
    p.insert(SnowDriftFilter::kShadowStrength, shadowStrength);
    p.insert(SnowDriftFilter::kShadowColor, QStringLiteral("RGB: 0 0 0 "));
    const auto out = test::renderEffect<T>(test::umbrella(), in, true, p);
    DustCount n;
    for (int y = 6; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            int was = 0, now = 0;
            for (int c = 0; c < 3; ++c) {
                was += reinterpret_cast<const T*>(in->pixelAddress(x, y))[c];
                now += reinterpret_cast<const T*>(out->pixelAddress(x, y))[c];
            }
            n.darker += now < was;
            n.brighter += now > was;
            ++n.pixels;
        }
    return n;
}

template <class T> void expectDustAsDrawn() {
    // Unshaded dust is white: it only brightens, and the thin dust between the thick shows too.
    const DustCount white = dustOverGreys<T>(0, 18, 120);
    EXPECT_EQ(white.darker, 0);
    EXPECT_GT(white.brighter * 2, white.pixels);
    // Shaded by a black shadow, the dust is greyer than a near-white picture under it.
    const DustCount shaded = dustOverGreys<T>(100, 240, 248);
    EXPECT_GT(shaded.darker, 0);
}

TEST(SnowDust, ThinDustShowsAndIsShadedLikeTheSnow) {
    expectDustAsDrawn<uchar>();
    expectDustAsDrawn<ushort>();
}

} // namespace
