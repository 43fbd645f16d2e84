// Every effect's defaults and every factory preset on a logo layer with a transparent
// cut-out, rendered as a host renders a layer without a selection (its transparency is the
// shape): no setting empties the layer, the settings that keep the shape keep most of it,
// and no setting takes anything from the colours hidden under alpha 0.

#include "ShippedFactoryPresets.h"

#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/effects/sweep/EffectSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace lustrane;

namespace transparent_layer {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
const Rect kLogoBounds(0, 0, 128, 64);

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// "LUX" in strokes 3 px wide, a box, a disc and a triangle: the thin letters are what a bevel
// wider than them or an eroded shape loses first.
bool insideLogo(double x, double y) {
    const double half = 1.5;
    const double strokes[][4] = {{6, 12, 6, 40},   {6, 40, 20, 40},  {26, 12, 26, 40}, {26, 40, 38, 40},
                                 {38, 40, 38, 12}, {44, 12, 60, 40}, {60, 12, 44, 40}};
    for (const auto& s : strokes)
        if (segmentDistance(x, y, s[0], s[1], s[2], s[3]) <= half)
            return true;
    if (x >= 70 && x < 84 && y >= 10 && y < 24)
        return true;
    if (std::hypot(x - 100, y - 18) <= 8)
        return true;
    // The triangle (82, 56), (96, 38), (110, 56).
    return y <= 56 && y >= 38 && std::abs(x - 96) <= (y - 38) * 14.0 / 18.0;
}

// Coverage of a pixel, from 4 × 4 samples, as an 8-bit alpha.
int logoAlpha(int x, int y) {
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            inside += insideLogo(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
    return (inside * 255 + 8) / 16;
}

// The logo over kLogoBounds, four channels; under alpha 0 the colour is what hidden picks
// (a host keeps whatever was painted there last).
template <class T> BufferPtr logoLayer(int hidden) {
    auto buffer = std::make_shared<VTImageBuffer>(kLogoBounds, static_cast<int>(sizeof(T)), 4);
    for (int y = 0; y < kLogoBounds.bottom; ++y)
        for (int x = 0; x < kLogoBounds.right; ++x) {
            const int a = logoAlpha(x, y);
            int rgb[3] = {40 + x, 200 - y * 2, (x * 7 + y * 3) % 256};
            if (a == 0)
                for (int c = 0; c < 3; ++c)
                    rgb[c] = hidden == 0 ? 0 : ((y / 3 + c) % 2) * 255;
            T* p = reinterpret_cast<T*>(buffer->pixelAddress(x, y));
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<T>(rgb[c] * SampleTraits<T>::full / 255);
            p[3] = static_cast<T>(a * SampleTraits<T>::full / 255);
        }
    return buffer;
}

template <class T> BufferPtr alphaOf(const VTImageBuffer& layer) {
    auto mask = std::make_shared<VTImageBuffer>(layer.bounds, static_cast<int>(sizeof(T)), 1);
    for (int y = layer.bounds.top; y < layer.bounds.bottom; ++y)
        for (int x = layer.bounds.left; x < layer.bounds.right; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) =
                reinterpret_cast<const T*>(layer.pixelAddress(x, y))[3];
    return mask;
}

template <class T> BufferPtr renderLayer(const ParameterMap& parameters, const BufferPtr& input) {
    auto output = std::make_shared<VTImageBuffer>(kLogoBounds, static_cast<int>(sizeof(T)), 4);
    output->copyRectFrom(kLogoBounds, *input);
    const BufferPtr mask = alphaOf<T>(*input);
    const RenderRequest request(nullptr, nullptr, createFilter(0), 1.0, true, parameters, true, false,
                                PixelFormat::rgb(true), kLogoBounds, kLogoBounds, kLogoBounds, 0, 0, input,
                                output, mask, mask);
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

template <class T> T alphaAt(const VTImageBuffer& b, int x, int y) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[3];
}

// Pixels at least half opaque.
template <class T> int opaquePixels(const VTImageBuffer& b) {
    int n = 0;
    for (int y = b.bounds.top; y < b.bounds.bottom; ++y)
        for (int x = b.bounds.left; x < b.bounds.right; ++x)
            n += alphaAt<T>(b, x, y) >= SampleTraits<T>::full / 2;
    return n;
}

// Pixels opaque in the input that stay at least half opaque.
template <class T> int keptPixels(const VTImageBuffer& in, const VTImageBuffer& out) {
    int n = 0;
    for (int y = in.bounds.top; y < in.bounds.bottom; ++y)
        for (int x = in.bounds.left; x < in.bounds.right; ++x)
            n += alphaAt<T>(in, x, y) == SampleTraits<T>::full &&
                 alphaAt<T>(out, x, y) >= SampleTraits<T>::full / 2;
    return n;
}

// Visible pixels (alpha above 0 in either) whose samples differ, and pixels whose alpha does.
template <class T> int visibleDifferences(const VTImageBuffer& a, const VTImageBuffer& b) {
    int n = 0;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (int x = a.bounds.left; x < a.bounds.right; ++x) {
            const T* p = reinterpret_cast<const T*>(a.pixelAddress(x, y));
            const T* q = reinterpret_cast<const T*>(b.pixelAddress(x, y));
            if (p[3] != q[3] || (p[3] != 0 && !std::equal(p, p + 3, q)))
                ++n;
        }
    return n;
}

// The share of the shape's fully opaque pixels, in percent, that a setting must leave at least
// half opaque: 90 for every effect that draws over or around the shape, 75 for Drip, whose melt
// runs the shape's lower edges down into drips on purpose.
int keptPercent(std::int32_t code) {
    return code == DripFilter::kCode ? 75 : 90;
}

struct Setting {
    std::string name;
    ParameterMap parameters;
};

class TransparentLayer : public ::testing::TestWithParam<EffectIdentity> {
protected:
    static void SetUpTestSuite() {
        test::ensureCoreApplication();
        s_maps = std::make_unique<test::ShippedReflectionMaps>();
    }
    static void TearDownTestSuite() { s_maps.reset(); }

    // The effect's defaults, then each of its factory presets.
    std::vector<Setting> settingsOf(const EffectIdentity& effect) {
        test::ShippedFactoryPresets presets("transparent-layer",
                                            QString::fromLatin1(effect.displayName) + QStringLiteral("__*.f1s"));
        QStringList names = {QString::fromLatin1(effect.displayName)};
        names.append(presets.names());
        std::vector<Setting> settings;
        for (const QString& name : names) {
            ParameterMap parameters;
            EXPECT_TRUE(presets.load(name, parameters)) << name.toStdString();
            settings.push_back({name.toStdString(), parameters});
        }
        return settings;
    }

    static std::unique_ptr<test::ShippedReflectionMaps> s_maps;
};
std::unique_ptr<test::ShippedReflectionMaps> TransparentLayer::s_maps;

TEST_P(TransparentLayer, EverySettingKeepsTheLayerAndIgnoresHiddenColours) {
    const BufferPtr dark = logoLayer<uchar>(0);
    const BufferPtr striped = logoLayer<uchar>(1);
    ASSERT_GT(opaquePixels<uchar>(*dark), 0);
    const int fullIn = keptPixels<uchar>(*dark, *dark);
    const std::vector<Setting> settings = settingsOf(GetParam());
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const BufferPtr out = renderLayer<uchar>(setting.parameters, dark);
        EXPECT_EQ(visibleDifferences<uchar>(*out, *renderLayer<uchar>(setting.parameters, striped)), 0)
            << "pixels show the colours under alpha 0";
        EXPECT_GT(opaquePixels<uchar>(*out), 0) << "the layer was emptied";
        const int kept = keptPixels<uchar>(*dark, *out);
        EXPECT_GE(kept * 100, fullIn * keptPercent(GetParam().code))
            << kept << " of the shape's " << fullIn << " opaque pixels stay";
    }
    // 16 bits take the same path through the hidden colours; the defaults show it.
    const BufferPtr out16 = renderLayer<ushort>(settings.front().parameters, logoLayer<ushort>(0));
    EXPECT_EQ(visibleDifferences<ushort>(
                  *out16, *renderLayer<ushort>(settings.front().parameters, logoLayer<ushort>(1))),
              0)
        << "16-bit pixels show the colours under alpha 0";
}

std::string layerTestName(const testing::TestParamInfo<EffectIdentity>& info) {
    return test::effectTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Rendering, TransparentLayer, ::testing::ValuesIn(test::renderingEffects()),
                         layerTestName);

} // namespace transparent_layer
