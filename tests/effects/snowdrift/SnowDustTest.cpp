// Dust over a whole picture: flakes a pixel or two across are laid only where they brighten
// the picture, and thin dust between them stays clear, so the dark parts of a photograph get
// white flakes, never dark specks or a grey haze like soot.

#include "EffectRenderTestSupport.h"
#include "effects/snowdrift/SnowDriftFilter.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

template <class T> void expectDustNeverDarkens() {
    const Rect bounds(0, 0, 48, 40);
    // Dark and mid tones side by side, opaque, as a photograph's shadows and walls.
    auto in = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 3);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x)
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<T*>(in->pixelAddress(x, y))[c] =
                    static_cast<T>((x < 24 ? 18 + c * 6 : 120 + c * 20) * SampleTraits<T>::full / 255);
    ParameterMap p = test::effectDefaults<SnowDriftFilter>();
    p.insert(SnowDriftFilter::kDustAll, 40);
    p.insert(SnowDriftFilter::kDustBright, 40);
    p.insert(SnowDriftFilter::kShadowStrength, 100);
    p.insert(SnowDriftFilter::kShadowColor, QStringLiteral("RGB: 0 0 0 "));
    const auto out = test::renderEffect<T>(test::umbrella(), in, true, p);
    // The drift along the picture's top edge is thick snow, shaded with its shadows; below it
    // lies only dust.
    int darker = 0, brighter = 0;
    for (int y = 6; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            int was = 0, now = 0;
            for (int c = 0; c < 3; ++c) {
                was += reinterpret_cast<const T*>(in->pixelAddress(x, y))[c];
                now += reinterpret_cast<const T*>(out->pixelAddress(x, y))[c];
            }
            darker += now < was;
            brighter += now > was;
        }
    EXPECT_EQ(darker, 0);
    // Flakes, not a haze over everything: most of the picture stays clear.
    EXPECT_GT(brighter, bounds.width() * bounds.height() / 20) << "the dust shows";
    EXPECT_LT(brighter * 2, (bounds.bottom - 6) * bounds.right) << "a haze over the whole picture";
}

TEST(SnowDust, FlakesOnlyBrightenThePicture) {
    expectDustNeverDarkens<uchar>();
    expectDustNeverDarkens<ushort>();
}

} // namespace
