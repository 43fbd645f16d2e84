#include "EffectFilterTestSupport.h"
#include "EffectRenderTestSupport.h"
#include "effects/rust/RustFilter.h"
#include "effects/rust/RustStreaks.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/SampleTraits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

ParameterMap rustDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(RustFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

Rect outputRect(const ParameterMap& map, const Rect& input = Rect(0, 0, 1000, 1000)) {
    RustFilter filter;
    filter.defineParameters();
    return filter.outputRectForInput(input, Rect(0, 0, 1000, 1000), 1.0, map);
}

TEST(RustFilter, OutputRectangleGrowsBySoftAndStreakMargins) {
    RustFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        ParameterMap changes;
        Rect expected;
    };
    const Case cases[] = {
        // F = 0.084 × diagonal = 118.8: soft margin 2 + 1; streak length 65.05: margin 98.
        {"defaults", {}, Rect(-6, -6, 1006, 1104)},
        {"seamless",
         {{RustFilter::kSeamless, true}, {RustFilter::kSoftenSpots, 100}},
         Rect(0, 0, 1000, 1000)},
        {"no streaks", {{RustFilter::kDrawStreaks, false}}, Rect(-3, -3, 1003, 1003)},
        {"streak length 0",
         {{RustFilter::kStreakLength, ScaledValue(ScaledValue::kAdaptive, 0).toString()}},
         Rect(-6, -6, 1006, 1006)},
        // Soften 0: no blur, but a pixel of margin all the same.
        {"no softening, no streaks",
         {{RustFilter::kSoftenSpots, 0}, {RustFilter::kDrawStreaks, false}},
         Rect(-1, -1, 1001, 1001)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = rustDefaults();
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            map.insert(it.key(), it.value());
        EXPECT_EQ(outputRect(map), c.expected);
    }
    const RustMargins m = rustMargins(rustDefaults(), Rect(0, 0, 1000, 1000));
    EXPECT_EQ(m.soft, 3);
    EXPECT_EQ(m.streak, 98);
}

TEST(RustFilter, OlderSettingsReadSeedAndTiling) {
    RustFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        int seed;
        bool seamless;
    };
    const Case cases[] = {
        {"neither key", QString(), 0, false},
        {"seed 7, tiled",
         test::settingParam(RustFilter::kLegacySeed, "7") + test::settingParam(RustFilter::kLegacyTile, "1"),
         7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = rustDefaults();
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Rust", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Rust");
        EXPECT_EQ(map.value(RustFilter::kSeed).toInt(), c.seed);
        EXPECT_EQ(map.value(RustFilter::kSeamless).toBool(), c.seamless);
        EXPECT_TRUE(map.contains(RustFilter::kLegacySeed));
    }
}

VTResult smear(Image<uchar>& image, double length, const AbortTester& abort) {
    return smearStreaks8(image, length, abort, nullptr, 0.0, 1.0);
}
VTResult smear(Image<ushort>& image, double length, const AbortTester& abort) {
    return smearStreaks16(image, length, abort, nullptr, 0.0, 1.0);
}

template <class T> class RustSmear : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(RustSmear, SampleTypes);

// One column: an opaque pixel on top, transparent ones below, which the trail fills.
TYPED_TEST(RustSmear, OpaquePixelTrailsAndFades) {
    using T = TypeParam;
    const int full = SampleTraits<T>::full;
    Image<T> column(PixelFormat::rgb(true), Rect(0, 0, 1, 4));
    column.fillRect(0, column.bounds());
    T* top = column.pixelPtr(0, 0);
    top[0] = static_cast<T>(full);
    top[3] = static_cast<T>(full);
    const DummyAbortTester never;
    ASSERT_EQ(kResultDone, smear(column, 2.0, never));
    // exp(-1/l²), then exp(-3/l²), exp(-6/l²), with the column's own l between 0.4 and 1.6
    // times the length of 2.
    const double first = column.pixelPtr(0, 1)[3] / double(full);
    ASSERT_GT(first, 0.0);
    ASSERT_LT(first, 1.0);
    const double l2 = -1.0 / std::log(first);
    EXPECT_GE(std::sqrt(l2), 0.8 - 0.01);
    EXPECT_LE(std::sqrt(l2), 3.2 + 0.01);
    const double alphas[] = {1.0, std::exp(-1 / l2), std::exp(-3 / l2), std::exp(-6 / l2)};
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        const T* p = column.pixelPtr(0, y);
        EXPECT_NEAR(p[3], alphas[y] * full, full / 100.0);
        EXPECT_EQ(p[0], full);
        EXPECT_EQ(p[1], 0);
    }
}

// A run ends in a ragged tip: the columns of a wide spot run to different lengths, changing
// little from one column to the next.
TYPED_TEST(RustSmear, ColumnsOfOneSpotRunToDifferentLengths) {
    using T = TypeParam;
    const int full = SampleTraits<T>::full;
    const int width = 120, height = 60;
    Image<T> image(PixelFormat::rgb(true), Rect(0, 0, width, height));
    image.fillRect(0, image.bounds());
    for (int x = 0; x < width; ++x) {
        T* p = image.pixelPtr(x, 0);
        p[0] = static_cast<T>(full);
        p[3] = static_cast<T>(full);
    }
    const DummyAbortTester never;
    ASSERT_EQ(kResultDone, smear(image, 8.0, never));
    std::vector<int> length(width);
    for (int x = 0; x < width; ++x) {
        int y = 1;
        while (y < height && image.pixelPtr(x, y)[3] > full / 4)
            ++y;
        length[static_cast<std::size_t>(x)] = y;
    }
    const auto [shortest, longest] = std::minmax_element(length.begin(), length.end());
    EXPECT_GE(*longest, 2 * *shortest);
    for (int x = 1; x < width; ++x)
        EXPECT_LE(std::abs(length[std::size_t(x)] - length[std::size_t(x - 1)]), 5) << x;
}

template <class T> class RustRender : public ::testing::Test {};
TYPED_TEST_SUITE(RustRender, SampleTypes);

// A transparent picture shows the rust alone.
template <class T> BufferPtr clearPicture(const Rect& bounds) {
    BufferPtr b = test::rampPicture<T>(bounds, 4);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            reinterpret_cast<T*>(b->pixelAddress(x, y))[3] = 0;
    return b;
}

template <class T> int alphaAt(const VTImageBuffer& b, int x, int y) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[3];
}

TYPED_TEST(RustRender, FullCoverageCoversTheSelectionAndNothingElse) {
    using T = TypeParam;
    const Rect bounds(0, 0, 60, 40);
    const Rect selection(10, 8, 40, 30);
    ParameterMap p = test::effectDefaults<RustFilter>();
    p.insert(RustFilter::kCoverage, 100);
    p.insert(RustFilter::kSoftenSpots, 0);
    p.insert(RustFilter::kDrawStreaks, false);
    const BufferPtr out =
        test::renderEffect<T>(test::umbrella(), clearPicture<T>(bounds), true, p, nullptr, selection);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            const bool inside = selection.contains(IntPoint{x, y});
            ASSERT_EQ(alphaAt<T>(*out, x, y), inside ? SampleTraits<T>::full : 0) << x << ", " << y;
        }
}

TYPED_TEST(RustRender, StreaksRunDownAndVanishAtOpacityZero) {
    using T = TypeParam;
    const Rect bounds(0, 0, 60, 80);
    const Rect selection(10, 15, 50, 35);
    ParameterMap p = test::effectDefaults<RustFilter>();
    p.insert(RustFilter::kCoverage, 100);
    p.insert(RustFilter::kStreakLength, ScaledValue(ScaledValue::kFixed, 20).toString());
    const BufferPtr input = clearPicture<T>(bounds);
    const BufferPtr streaked = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    // Below the rust and its soft edge, only streaks can show.
    int below = 0;
    for (int y = 40; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x)
            below += alphaAt<T>(*streaked, x, y) > 0;
    EXPECT_GT(below, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < bounds.right; ++x)
            ASSERT_EQ(alphaAt<T>(*streaked, x, y), 0) << "streaks run downwards only";

    p.insert(RustFilter::kStreakOpacity, 0);
    const BufferPtr clear = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    p.insert(RustFilter::kDrawStreaks, false);
    const BufferPtr none = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    EXPECT_EQ(test::changedPixels(*clear, *none, 0, bounds.right, 4), 0);
}

// Two grey halves, dark left of column split and light right of it, 3 channels.
template <class T> BufferPtr twoGreys(const Rect& bounds, int split, int dark, int light) {
    auto b = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 3);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const int v8 = x < split ? dark : light;
            T* p = reinterpret_cast<T*>(b->pixelAddress(x, y));
            p[0] = p[1] = p[2] = static_cast<T>(sizeof(T) == 1 ? v8 : v8 * 32768 / 255);
        }
    return b;
}

struct Channels {
    double r = 0, g = 0, b = 0;
};

template <class T> Channels meanOver(const VTImageBuffer& image, const Rect& r) {
    Channels m;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const T* p = reinterpret_cast<const T*>(image.pixelAddress(x, y));
            m.r += p[0], m.g += p[1], m.b += p[2];
        }
    const double n = double(r.width()) * r.height() * SampleTraits<T>::full;
    return {m.r / n, m.g / n, m.b / n};
}

// Corrosion grows on the surface: the rust takes the picture's light and shade and stays
// rust-coloured in both, and it is not one flat colour.
TYPED_TEST(RustRender, RustTakesThePicturesShadeAndVariesInTone) {
    using T = TypeParam;
    const Rect bounds(0, 0, 96, 64);
    ParameterMap p = test::effectDefaults<RustFilter>();
    p.insert(RustFilter::kCoverage, 100);
    p.insert(RustFilter::kDrawStreaks, false);
    p.insert(RustFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 40).toString());
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), twoGreys<T>(bounds, 48, 30, 225), true, p);
    const Channels dark = meanOver<T>(*out, Rect(4, 4, 44, 60));
    const Channels light = meanOver<T>(*out, Rect(52, 4, 92, 60));
    EXPECT_GT(light.r + light.g + light.b, 1.25 * (dark.r + dark.g + dark.b));
    for (const Channels& c : {dark, light}) {
        EXPECT_GT(c.r, 1.5 * c.g);
        EXPECT_GT(c.g, c.b);
    }
    // Over one grey it runs from a red-brown to a yellower orange: its hue varies, not
    // only its lightness.
    std::vector<double> hues;
    for (int y = 4; y < 60; ++y)
        for (int x = 52; x < 92; ++x) {
            const T* px = reinterpret_cast<const T*>(out->pixelAddress(x, y));
            hues.push_back(double(px[1]) / std::max(1.0, double(px[0])));
        }
    std::sort(hues.begin(), hues.end());
    EXPECT_GT(hues[hues.size() * 9 / 10] - hues[hues.size() / 10], 0.06);
}

} // namespace
