#include "EffectRenderTestSupport.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace lustrane;
namespace fur = lustrane::animalfur;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

std::shared_ptr<Filter> animalFurUmbrella() {
    return test::umbrella();
}

const Rect kAnimalFurBounds(0, 0, 71, 53);

template <class T> BufferPtr animalFurPicture(int channels) {
    auto buffer = std::make_shared<VTImageBuffer>(kAnimalFurBounds, static_cast<int>(sizeof(T)), channels);
    for (int y = 0; y < kAnimalFurBounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(0, y));
        for (int x = 0; x < kAnimalFurBounds.right; ++x)
            for (int c = 0; c < channels; ++c) {
                int v8 = (x * 3 + y * 5 + c * 70) % 256;
                if (c == 3)
                    v8 = x < 20 ? 0 : 255 - y; // some transparency to carry through
                row[x * channels + c] = static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
            }
    }
    return buffer;
}

QString animalFurRenderFixedPixels(double pixels) {
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

// The defaults, with hairs long enough to cross several tiles of the tests.
ParameterMap animalFurRenderFurParameters(std::int32_t pattern) {
    ParameterMap map = test::effectDefaults<AnimalFurFilter>();
    map.insert(fur::PatternType, pattern);
    map.insert(fur::HairLength, animalFurRenderFixedPixels(11));
    map.insert(fur::PatternSpacing, animalFurRenderFixedPixels(30));
    return map;
}

// Pixels whose samples differ anywhere.
int animalFurDifferingPixels(const VTImageBuffer& a, const VTImageBuffer& b) {
    return test::changedPixels(a, b, a.bounds.left, a.bounds.right, a.channels);
}

const std::int32_t kPatterns[] = {fur::OriginalImage, fur::Cheetah, fur::Dalmatian, fur::Giraffe,
                                  fur::Leopard,       fur::Tiger,   fur::Zebra};

template <class T> class AnimalFurRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(AnimalFurRender, SampleTypes);

// Strands that cross a tile or part border are drawn whole on both sides.
TYPED_TEST(AnimalFurRender, EveryPatternIsTheSameForAnyTilingAndThreads) {
    using T = TypeParam;
    for (std::int32_t pattern : kPatterns) {
        // Both layouts for the picture's own colours and one coat; the other coats in one.
        const bool both = pattern == fur::OriginalImage || pattern == fur::Leopard;
        for (int channels : {3, 4}) {
            if (!both && channels == 3)
                continue;
            SCOPED_TRACE(testing::Message() << pattern << " " << channels);
            const BufferPtr input = animalFurPicture<T>(channels);
            ParameterMap parameters = animalFurRenderFurParameters(pattern);
            const BufferPtr whole =
                test::renderTiled<T>(100000, animalFurUmbrella(), input, false, parameters);
            const BufferPtr tiled = test::renderTiled<T>(37, animalFurUmbrella(), input, true, parameters);
            EXPECT_TRUE(test::sameSamples(*whole, *tiled));
            if (both) {
                const BufferPtr tiled2 =
                    test::renderTiled<T>(50, animalFurUmbrella(), input, true, parameters);
                EXPECT_TRUE(test::sameSamples(*whole, *tiled2));
            }
            EXPECT_GT(animalFurDifferingPixels(*whole, *input),
                      kAnimalFurBounds.width() * kAnimalFurBounds.height() / 2);

            parameters.insert(fur::RandomSeed, 2);
            const BufferPtr reseeded = test::renderTiled<T>(37, animalFurUmbrella(), input, true, parameters);
            EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
        }
    }
}

// Hairs far shorter than the coat's blur still read the coat as a whole render draws it.
TYPED_TEST(AnimalFurRender, ShortHairOverACoatIsTheSameForAnyTiling) {
    using T = TypeParam;
    for (double length : {0.4, 1.4, 4.3}) {
        SCOPED_TRACE(length);
        const BufferPtr input = animalFurPicture<T>(4);
        ParameterMap parameters = animalFurRenderFurParameters(fur::Leopard);
        parameters.insert(fur::HairLength, animalFurRenderFixedPixels(length));
        const BufferPtr whole = test::renderTiled<T>(100000, animalFurUmbrella(), input, false, parameters);
        for (int tile : {16, 37})
            EXPECT_EQ(animalFurDifferingPixels(
                          *whole, *test::renderTiled<T>(tile, animalFurUmbrella(), input, true, parameters)),
                      0)
                << tile;
    }
}

// Tiles and parts smaller than a strand's reach take strands wrapping in from the far edges of the
// picture, or of a selection's rectangle, which is then the seamless tile.
TYPED_TEST(AnimalFurRender, SeamlessTileIsTheSameForAnyTiling) {
    using T = TypeParam;
    // Threads cut tiles into parts; small tiles are rendered by one thread each, to be quick.
    struct Tiling {
        int edge;
        bool threads;
    };
    struct Case {
        std::int32_t pattern;
        Rect maskRect; // empty: the whole picture
        std::vector<Tiling> tilings;
    };
    const Case cases[] = {{fur::OriginalImage, Rect(), {{41, true}, {20, false}}},
                          {fur::Leopard, Rect(), {{41, true}, {20, false}}},
                          {fur::OriginalImage, Rect(6, 4, 64, 49), {{20, false}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " " << c.maskRect.left);
        const BufferPtr input = animalFurPicture<T>(3);
        ParameterMap parameters = animalFurRenderFurParameters(c.pattern);
        parameters.insert(fur::SeamlessTile, true);
        const BufferPtr whole =
            test::renderTiled<T>(100000, animalFurUmbrella(), input, false, parameters, nullptr, c.maskRect);
        for (const Tiling& t : c.tilings)
            EXPECT_TRUE(
                test::sameSamples(*whole, *test::renderTiled<T>(t.edge, animalFurUmbrella(), input, t.threads,
                                                                parameters, nullptr, c.maskRect)))
                << t.edge;
        EXPECT_GT(animalFurDifferingPixels(*whole, *input),
                  kAnimalFurBounds.width() * kAnimalFurBounds.height() / 3);
    }
}

// A layer whose transparency is the shape, as a host hands it: two boxes at opposite corners of
// their bounds, the rest transparent, the alpha as the mask and the boxes' bounds as its rectangle.
const Rect kShapeBoxes[] = {Rect(8, 8, 30, 20), Rect(40, 30, 62, 46)};

template <class T> bool onShapeBoxes(int x, int y) {
    return std::any_of(std::begin(kShapeBoxes), std::end(kShapeBoxes), [&](const Rect& r) {
        return r.contains(IntPoint{x, y});
    });
}

template <class T> BufferPtr shapeBoxesLayer(int channels) {
    BufferPtr buffer = animalFurPicture<T>(channels);
    for (int y = 0; y < kAnimalFurBounds.bottom; ++y)
        for (int x = 0; x < kAnimalFurBounds.right; ++x)
            reinterpret_cast<T*>(buffer->pixelAddress(x, y))[channels - 1] =
                onShapeBoxes<T>(x, y) ? SampleTraits<T>::full : T(0);
    return buffer;
}

// Seamless fur on a shaped layer wraps over the shape's bounds: a hair leaving the lower box
// downward must not come back at the top of the bounds, far right of the upper box, on bare
// background. Hairs spilling from the boxes' own edges stay.
TYPED_TEST(AnimalFurRender, SeamlessFurOnAShapedLayerStaysNearTheShape) {
    using T = TypeParam;
    const BufferPtr input = shapeBoxesLayer<T>(4);
    const Rect bounds = Rect::united(kShapeBoxes[0], kShapeBoxes[1]);
    const BufferPtr mask = test::blockMask<T>(kAnimalFurBounds, Rect());
    for (int y = 0; y < kAnimalFurBounds.bottom; ++y)
        for (int x = 0; x < kAnimalFurBounds.right; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) =
                onShapeBoxes<T>(x, y) ? SampleTraits<T>::full : T(0);
    // A hair of 11 pixels and a strand of a few pixels reach at most 14 pixels past their root.
    constexpr int kReach = 15;
    // Hairs straight down or up, so that one box's hairs cross the bounds' edge.
    const struct {
        std::int32_t pattern;
        int direction;
    } cases[] = {{fur::OriginalImage, 90}, {fur::OriginalImage, -90}, {fur::Cheetah, -90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " " << c.direction);
        ParameterMap parameters = animalFurRenderFurParameters(c.pattern);
        parameters.insert(fur::SeamlessTile, true);
        parameters.insert(fur::DrawsOutsideSelection, true);
        parameters.insert(fur::MainHairDirection, c.direction);
        const BufferPtr out =
            test::renderTiled<T>(100000, animalFurUmbrella(), input, false, parameters, mask, bounds);
        int far = 0, near = 0;
        for (int y = 0; y < kAnimalFurBounds.bottom; ++y)
            for (int x = 0; x < kAnimalFurBounds.right; ++x) {
                if (onShapeBoxes<T>(x, y))
                    continue;
                bool close = false;
                for (const Rect& r : kShapeBoxes)
                    close = close || r.inflated(kReach).contains(IntPoint{x, y});
                const bool furred = reinterpret_cast<const T*>(out->pixelAddress(x, y))[3] != T(0);
                (close ? near : far) += furred;
            }
        EXPECT_EQ(far, 0);
        EXPECT_GT(near, 50);
        // Tiles smaller than a strand's reach, some beside the bounds, draw the same.
        EXPECT_TRUE(test::sameSamples(
            *out, *test::renderTiled<T>(20, animalFurUmbrella(), input, true, parameters, mask, bounds)));
    }
}

// A selection of the left part: without "Draws outside selection" nothing changes to its
// right; with it, fur reaches at most a hair length and half a strand beyond.
TYPED_TEST(AnimalFurRender, FurStaysNearTheSelection) {
    using T = TypeParam;
    const BufferPtr input = animalFurPicture<T>(3);
    const BufferPtr mask = test::leftColumnsMask<T>(kAnimalFurBounds, 40);
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside);
        ParameterMap parameters = animalFurRenderFurParameters(fur::OriginalImage);
        parameters.insert(fur::DrawsOutsideSelection, outside);
        const BufferPtr out = test::renderTiled<T>(40, animalFurUmbrella(), input, true, parameters, mask);
        const int limit = outside ? 40 + 11 + 1 + 3 : 40;
        EXPECT_GT(test::changedPixels(*out, *input, 0, 40, 3), 40 * kAnimalFurBounds.bottom / 2);
        EXPECT_EQ(test::changedPixels(*out, *input, limit, kAnimalFurBounds.right, 3), 0);
        if (outside) {
            EXPECT_GT(test::changedPixels(*out, *input, 40, limit, 3), 0);
        }
    }
}

TEST(AnimalFurRenderDepths, SixteenBitsReducedStayNearEightBits) {
    for (std::int32_t pattern : {fur::OriginalImage, fur::Leopard}) {
        SCOPED_TRACE(pattern);
        const ParameterMap parameters = animalFurRenderFurParameters(pattern);
        const BufferPtr out8 =
            test::renderTiled<uchar>(64, animalFurUmbrella(), animalFurPicture<uchar>(3), true, parameters);
        const BufferPtr out16 =
            test::renderTiled<ushort>(64, animalFurUmbrella(), animalFurPicture<ushort>(3), true, parameters);
        long total = 0;
        int far = 0, count = 0;
        for (int y = 0; y < kAnimalFurBounds.bottom; ++y)
            for (int x = 0; x < kAnimalFurBounds.right; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int a = reinterpret_cast<const uchar*>(out8->pixelAddress(x, y))[c];
                    const int b16 = reinterpret_cast<const ushort*>(out16->pixelAddress(x, y))[c];
                    const int d = std::abs((b16 * 255 + 16384) / 32768 - a);
                    total += d;
                    far += d > 16;
                    ++count;
                }
        // Dozens of strands composite over every pixel, each rounding at its own depth; near
        // the edge a root's second strand may come and go with the edge map's rounding.
        EXPECT_LE(double(total) / count, 3.5);
        EXPECT_LE(double(far) / count, 0.04);
    }
}

// Stored settings the controls never produce: each renders, none crashes or hangs.
TYPED_TEST(AnimalFurRender, OutOfRangeSettingsStillRender) {
    using T = TypeParam;
    struct Case {
        std::int32_t key;
        QVariant value;
        bool unchanged; // the output is the copied input
    } cases[] = {
        {fur::HairLength, animalFurRenderFixedPixels(0), true},
        {fur::HairLength, ScaledValue(ScaledValue::kAdaptive, 0).toString(), true},
        {fur::HairLength, animalFurRenderFixedPixels(-20), true},
        {fur::HairLength, QStringLiteral("nan 1179870840"), true},
        {fur::HairLength, animalFurRenderFixedPixels(1e12), false},
        {fur::WaveSpacing, animalFurRenderFixedPixels(0), false},
        {fur::WaveSpacing, animalFurRenderFixedPixels(-5), false},
        {fur::PatternSpacing, animalFurRenderFixedPixels(0), false},
        {fur::SpotSize, 0, false},
        {fur::ShadowStrength, 100000, false},
        {fur::Speckle, -400, false},
        {fur::Stiffness, -1000, false},
        {fur::EdgeCover, 5000, false},
        {fur::RandomSeed, 2147483647, false},
        {fur::PatternType, 12345, false},
        {fur::Lighting, QString(), false},
    };
    const BufferPtr input = animalFurPicture<T>(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.value.toString().toStdString());
        ParameterMap parameters = animalFurRenderFurParameters(fur::Leopard);
        parameters.insert(c.key, c.value);
        if (c.unchanged)
            parameters.insert(fur::PatternType, fur::OriginalImage);
        const BufferPtr out = test::renderTiled<T>(64, animalFurUmbrella(), input, true, parameters);
        if (c.unchanged) {
            EXPECT_TRUE(test::sameSamples(*out, *input));
        }
    }
}

} // namespace
