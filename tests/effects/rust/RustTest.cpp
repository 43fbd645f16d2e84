/*
 * Checks the rust effect in three stages: how far its output reaches and how older settings
 * convert, how the streak smear behaves on bare images, and how whole renders look. Most renders
 * start from a transparent picture, so the output alpha is the rust's own coverage and can be
 * compared with an expected shape. Coverage 100 replaces the noisy spots by a solid area where a
 * test needs an exact answer. Softening and streaks are switched off where they would blur or
 * extend that area.
 */
#include "EffectFilterTestSupport.h"
#include "EffectRenderTestSupport.h"
#include "effects/rust/RustFilter.h"
#include "effects/rust/RustStreaks.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/SampleTraits.h"
#include "renderkit/fields/TurbulenceField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Reads the registered defaults for the effect's code. Callers have run defineParameters on a
// filter beforehand.
ParameterMap rustDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(RustFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

// The second rectangle stays at 1000 by 1000 and the scale at 1, so the result varies only with
// the parameters and the input.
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
    // The soft margin of 3 counts once without streaks and twice with them, and the streak margin
    // is added below only: 3 + 3 + 98 = 104 at the bottom, 6 on the other sides. A streak length
    // of 0 still leaves the doubled 3, and seamless rust never leaves its rectangle.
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
        // Each case lists only what differs from the defaults, and these entries replace the
        // default ones.
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            map.insert(it.key(), it.value());
        EXPECT_EQ(outputRect(map), c.expected);
    }
    // Checks the two parts separately, since the rectangles above show only their sums.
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
        // Seed and tiling reach their present keys through the read and this step together, so the
        // map is examined only afterwards.
        filter.fixUpParameters(map, "Rust");
        EXPECT_EQ(map.value(RustFilter::kSeed).toInt(), c.seed);
        EXPECT_EQ(map.value(RustFilter::kSeamless).toBool(), c.seamless);
        // The older key stays in the map after conversion, even when the setting did not hold it.
        // Code that looks for the key must not take its presence to mean an older setting was
        // read.
        EXPECT_TRUE(map.contains(RustFilter::kLegacySeed));
    }
}

// Two overloads give the typed tests one name to call, and the pixel type of the image picks the
// 8-bit or 16-bit routine. The image is changed in place.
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
    // All samples start at zero, alpha included, so whatever appears below the top pixel was put
    // there by the smear.
    column.fillRect(0, column.bounds());
    T* top = column.pixelPtr(0, 0);
    top[0] = static_cast<T>(full);
    top[3] = static_cast<T>(full);
    const DummyAbortTester never;
    ASSERT_EQ(kResultDone, smear(column, 2.0, never));
    // exp(-1/H²), then exp(-3/H²), exp(-6/H²) with H = 2.
    const double alphas[] = {1.0, std::exp(-1 / 4.0), std::exp(-3 / 4.0), std::exp(-6 / 4.0)};
    // Alpha in row y is exp(-y(y + 1) / 8), because each step down fades more than the one before:
    // factors exp(-1/4), exp(-2/4) and exp(-3/4). That gives about 1, 0.779, 0.472 and 0.223 of
    // full.
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        const T* p = column.pixelPtr(0, y);
        // One percent of full leaves room for rounding to whole samples, which an 8-bit trail
        // repeats at each row.
        EXPECT_NEAR(p[3], alphas[y] * full, full / 100.0);
        // The trail carries the colour at full strength and fades through alpha alone. Scaling the
        // colour as well would darken the streaks twice when they are composited.
        EXPECT_EQ(p[0], full);
        EXPECT_EQ(p[1], 0);
    }
}

// Every column of a wide spot runs alike: the same trail below each of them.
TYPED_TEST(RustSmear, ColumnsOfOneSpotRunAlike) {
    using T = TypeParam;
    const int full = SampleTraits<T>::full;
    const int width = 40, height = 30;
    Image<T> image(PixelFormat::rgb(true), Rect(0, 0, width, height));
    image.fillRect(0, image.bounds());
    // Makes the top row opaque across the whole width, so each column begins from the same source.
    for (int x = 0; x < width; ++x) {
        T* p = image.pixelPtr(x, 0);
        p[0] = static_cast<T>(full);
        p[3] = static_cast<T>(full);
    }
    const DummyAbortTester never;
    ASSERT_EQ(kResultDone, smear(image, 8.0, never));
    // Row 0 is the source, so the comparison starts below it. Column 0 is the reference, and any
    // variation from column to column would fail.
    for (int y = 1; y < height; ++y)
        for (int x = 1; x < width; ++x)
            ASSERT_EQ(image.pixelPtr(x, y)[3], image.pixelPtr(0, y)[3]) << x << ", " << y;
}

template <class T> class RustRender : public ::testing::Test {};
TYPED_TEST_SUITE(RustRender, SampleTypes);

// A transparent picture shows the rust alone.
template <class T> BufferPtr clearPicture(const Rect& bounds) {
    // Only alpha is cleared. The ramp's colours stay beneath it, so tests on this picture look at
    // alpha rather than colour.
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
    // Full coverage without softening or streaks makes the rust fill the selection with hard
    // edges, so alpha can be tested for exactly full or exactly zero, border pixels included.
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
    // A fixed length keeps the streaks at 20 whatever the picture measures, so the row limits
    // below hold.
    p.insert(RustFilter::kStreakLength, ScaledValue(ScaledValue::kFixed, 20).toString());
    const BufferPtr input = clearPicture<T>(bounds);
    const BufferPtr streaked = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    // Below the rust and its soft edge, only streaks can show.
    int below = 0;
    // The selection ends at row 35, and five rows are passed over for the soft edge.
    for (int y = 40; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x)
            below += alphaAt<T>(*streaked, x, y) > 0;
    EXPECT_GT(below, 0);
    // The selection starts at row 15, so rows 0 to 5 lie well above its soft edge and must be
    // empty.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < bounds.right; ++x)
            ASSERT_EQ(alphaAt<T>(*streaked, x, y), 0) << "streaks run downwards only";

    // Streaks at opacity 0 must give the same picture as no streaks at all, in colour as well as
    // alpha, although the two settings lead to different output margins.
    p.insert(RustFilter::kStreakOpacity, 0);
    const BufferPtr clear = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    p.insert(RustFilter::kDrawStreaks, false);
    const BufferPtr none = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    EXPECT_EQ(test::changedPixels(*clear, *none, 0, bounds.right, 4), 0);
}

// A uniform opaque grey, 3 channels.
template <class T> BufferPtr greyPicture(const Rect& bounds, int grey8) {
    auto b = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 3);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            // 16-bit samples run to 32768 here, not 65535: a grey of 235 becomes 235 * 32768 / 255
            // = 30197, rounded down.
            T* p = reinterpret_cast<T*>(b->pixelAddress(x, y));
            p[0] = p[1] = p[2] = static_cast<T>(sizeof(T) == 1 ? grey8 : grey8 * 32768 / 255);
        }
    return b;
}

// The rust is laid over the picture as it is made, whatever lies under it, and its shading only
// darkens: over a light grey no pixel turns lighter, and fully covered rust is the same over a
// light and a dark picture.
TYPED_TEST(RustRender, RustIsLaidOverThePictureUnchangedByIt) {
    using T = TypeParam;
    const Rect bounds(0, 0, 96, 64);
    const Rect selection(8, 8, 88, 56);
    ParameterMap p = test::effectDefaults<RustFilter>();
    p.insert(RustFilter::kCoverage, 100);
    p.insert(RustFilter::kSoftenSpots, 0);
    p.insert(RustFilter::kDrawStreaks, false);
    p.insert(RustFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 40).toString());
    const BufferPtr lightIn = greyPicture<T>(bounds, 235);
    const BufferPtr light = test::renderEffect<T>(test::umbrella(), lightIn, true, p, nullptr, selection);
    const BufferPtr dark =
        test::renderEffect<T>(test::umbrella(), greyPicture<T>(bounds, 20), true, p, nullptr, selection);
    // The first counter covers the whole picture. The second covers the selection only, since
    // outside it the two pictures differ by their own greys.
    int lighter = 0, differing = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const T* in = reinterpret_cast<const T*>(lightIn->pixelAddress(x, y));
            const T* a = reinterpret_cast<const T*>(light->pixelAddress(x, y));
            const T* b = reinterpret_cast<const T*>(dark->pixelAddress(x, y));
            // Compares the sum of the three channels, so rust may shift the hue and raise one
            // channel as long as the pixel as a whole is no lighter.
            lighter += int(a[0]) + a[1] + a[2] > int(in[0]) + in[1] + in[2];
            if (selection.contains(IntPoint{x, y}))
                differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    EXPECT_EQ(lighter, 0);
    EXPECT_EQ(differing, 0);
}

// Without softening a spot's edge is cut sharp where the spot noise passes the threshold: at
// Coverage 0 a fully selected pixel is covered, fully, only where the noise exceeds 0.92.
TYPED_TEST(RustRender, UnsoftenedSpotsAtNoCoverageCoverWhereTheNoisePasses092) {
    using T = TypeParam;
    const Rect bounds(0, 0, 80, 60);
    const double F = 12.0;
    ParameterMap p = test::effectDefaults<RustFilter>();
    p.insert(RustFilter::kCoverage, 0);
    p.insert(RustFilter::kSoftenSpots, 0);
    p.insert(RustFilter::kDrawStreaks, false);
    p.insert(RustFilter::kEdgeRoughness, 100);
    p.insert(RustFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, F).toString());
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), clearPicture<T>(bounds), true, p);
    // Rebuilds the spot noise apart from the filter, with the same cell size F and the picture's
    // own size as the tile. The expected result then depends on these arguments matching what the
    // filter uses at Edge Roughness 100.
    const TurbulenceField<double> spots(CellSize{F, F}, 1.0, 1, 0.3 + 0.39999999999999997, 1.0, false,
                                        TileSize{bounds.width(), bounds.height()}, true);
    int covered = 0, wrong = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            // The comparison is strict, so a value of exactly 0.92 stays bare.
            const bool inside = spots.valueAtPoint(x, y) > 0.92;
            covered += inside;
            wrong += alphaAt<T>(*out, x, y) != (inside ? SampleTraits<T>::full : 0);
        }
    // Without this an empty picture and a field that never passes the threshold would agree and
    // prove nothing.
    EXPECT_GT(covered, 0);
    EXPECT_EQ(wrong, 0);
}

} // namespace
