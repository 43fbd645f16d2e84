/*
 * Checks how stored Stone Wall parameters become the numbers the render uses, and how each stone's
 * random offset, rotation and colour follow from its id. Settings are read from a parameter map
 * and compared with worked values. Stone records are made from a base colour in 8 and 16 bits and
 * compared with the same generator's draws, with limits on the colour shift, and with what the
 * cache returns. A record's pixel must hold the base colour before the record is made, since the
 * shifts are applied to it in place.
 */
#include "effects/stonewall/StoneWallSettings.h"
#include "EffectFilterTestSupport.h"
#include "effects/stonewall/StoneRecord.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "image/ColorMath.h"
#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

TEST(StoneWallSettingsTest, StoneSizeInFullSizePixelsAtLeastOne) {
    StoneWallFilter filter;
    filter.defineParameters();
    struct Case {
        const char* size;
        Rect image;
        double scale;
        float stone;
    };
    // Adaptive sizes count in tenths of a percent of the diagonal. 500 is held to 100, which is 10
    // % of 1000, so 100 pixels. In the 3 x 4 picture 3 gives 0.3 % of 5, or 0.015, and is raised
    // to 1.
    const Case cases[] = {
        {"20 1179870840", Rect(0, 0, 4000, 3000), 1, 20.0f}, // fixed: whatever the image
        {"20 1179870840", Rect(0, 0, 40, 30), 4, 20.0f},     // and whatever the scale
        {"65 1179869540", Rect(0, 0, 600, 800), 1, 65.0f},   // adaptive: 6.5 % of the diagonal 1000
        {"65 1179869540", Rect(0, 0, 600, 800), 2, 65.0f},
        // Held to the panel's range: a size of 0 would make every lookup divide by 0.
        {"0 1179870840", Rect(0, 0, 600, 800), 1, 5.0f},
        {"9000 1179870840", Rect(0, 0, 600, 800), 1, 600.0f},
        {"0 1179869540", Rect(0, 0, 600, 800), 1, 3.0f},
        {"500 1179869540", Rect(0, 0, 600, 800), 1, 100.0f},
        // And at least a pixel, where the picture's diagonal is tiny.
        {"3 1179869540", Rect(0, 0, 3, 4), 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ParameterMap map = test::ownDefaults<StoneWallFilter>();
        map.insert(StoneWallFilter::kStoneSize, QString::fromLatin1(c.size));
        const StoneWallSettings s = StoneWallSettings::read(map, c.image, c.scale);
        EXPECT_NEAR(s.stoneSize, c.stone, 1e-4);
        // The product is taken in float and then widened, and the comparison is exact; multiplying
        // in double could differ in the last bits.
        EXPECT_EQ(s.requestedCellSize(), double(3.0f * s.stoneSize));
    }
    const StoneWallSettings d =
        StoneWallSettings::read(test::ownDefaults<StoneWallFilter>(), Rect(0, 0, 600, 800), 1);
    // These are compared exactly, so the order of operations and every digit of the constants
    // matter. The mortar width comes to 0.0955 and the speckle to about 0.0533.
    EXPECT_EQ(d.mortarWidth(), 13 / 100.0 * 0.35000000000000003 + 0.05);
    EXPECT_EQ(d.speckle(), 18 / 100.0 * 0.0784313725490196 + 0.0392156862745098);
    EXPECT_EQ(d.grainAmplitude(), 40 / 510.0);
    EXPECT_EQ(d.boost(), 0.25);
    EXPECT_TRUE(d.flat);
    EXPECT_EQ(d.lighting.direction, 60);
}

template <class T>
StoneRecord<T> recordOf(std::int32_t id, double variation, const PixelFormat& format,
                        std::initializer_list<int> colour8) {
    StoneRecord<T> r(format);
    int k = 0;
    // 16-bit samples run to 32768, and adding 127 before the division rounds to nearest: 206
    // becomes 26471, and 255 exactly 32768.
    for (int v : colour8)
        r.pixel.samples[k++] = static_cast<T>(sizeof(T) == 1 ? v : (v * 32768 + 127) / 255);
    makeStoneRecord(id, variation, 60.0, 40.0, r);
    return r;
}

template <class T> class StoneRecords : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(StoneRecords, SampleTypes);

TYPED_TEST(StoneRecords, OffsetAndRotationComeFromTheIdsDraws) {
    using T = TypeParam;
    for (std::int32_t id : {0, 1, 17, 255, 264}) {
        SCOPED_TRACE(id);
        const StoneRecord<T> r = recordOf<T>(id, 0, PixelFormat::rgb(true), {206, 164, 102, 255});
        RandomGenerator rng(id);
        // The order of the draws is part of the result: x, then y, then the angle. Swapping them
        // would move and turn every stone of existing pictures. Declarators in one declaration are
        // evaluated left to right, so this line keeps that order.
        const double ox = rng.uniformBetween(0, 1) * 60, oy = rng.uniformBetween(0, 1) * 40;
        const double angle = rng.uniformBetween(0, 6.283185308);
        EXPECT_NEAR(r.offsetX, ox, 1e-12);
        EXPECT_NEAR(r.offsetY, oy, 1e-12);
        EXPECT_GT(r.offsetX, 0);
        EXPECT_LT(r.offsetX, 60);
        EXPECT_GT(r.offsetY, 0);
        EXPECT_LT(r.offsetY, 40);
        EXPECT_EQ(r.sine, std::sin(angle));
        EXPECT_EQ(r.cosine, std::cos(angle));
        // No variation leaves the colour, and alpha stays full.
        const StoneRecord<T> plain = recordOf<T>(id, 0, PixelFormat::rgb(true), {206, 164, 102, 255});
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(r.pixel.samples[c], plain.pixel.samples[c], 0);
        EXPECT_NEAR(r.pixel.samples[0], sizeof(T) == 1 ? 206 : (206 * 32768 + 127) / 255, 1);
        // Full variation may change the colour, but it must leave alpha full and the stone's
        // offset where it was.
        const StoneRecord<T> varied = recordOf<T>(id, 100, PixelFormat::rgb(true), {206, 164, 102, 255});
        EXPECT_EQ(varied.pixel.samples[3], SampleTraits<T>::full);
        EXPECT_EQ(varied.offsetX, r.offsetX);
    }
}

TYPED_TEST(StoneRecords, ShiftsStayWithinTheVariationAndHueWrapsOnce) {
    using T = TypeParam;
    const double full = SampleTraits<T>::full;
    // A red of hue about 0.995: a hue shift of up to ±0.02 crosses 1 for some stones.
    int wrapped = 0, changed = 0;
    for (std::int32_t id = 0; id < 300; ++id) {
        const StoneRecord<T> r = recordOf<T>(id, 100, PixelFormat::rgb(), {200, 40, 45});
        // The base has value 0.784 and saturation 0.8, so even the largest shifts, 0.2 and 0.15,
        // stay below 1 and are not cut off.
        const Color3 before = rgbToHsv({200 / 255.0, 40 / 255.0, 45 / 255.0});
        const Color3 after =
            rgbToHsv({r.pixel.samples[0] / full, r.pixel.samples[1] / full, r.pixel.samples[2] / full});
        double dh = after.x - before.x;
        // Takes the short way round the hue circle: from 0.995 to 0.005 the plain difference is
        // -0.99, and subtracting its rounded value -1 leaves 0.01.
        dh -= std::round(dh);
        EXPECT_LE(std::fabs(dh), 0.0201 + 0.01) << id; // the shift, and rounding to samples
        EXPECT_LE(std::fabs(after.z - before.z), 0.2 + 0.01) << id;
        EXPECT_LE(std::fabs(after.y - before.y), 0.15 + 0.01) << id;
        // The base hue is near 1, so a result in the lower half can only have come past the wrap.
        wrapped += after.x < 0.5;
        changed +=
            r.pixel.samples[0] != recordOf<T>(id, 0, PixelFormat::rgb(), {200, 40, 45}).pixel.samples[0];
    }
    EXPECT_GT(wrapped, 30);
    EXPECT_GT(changed, 250);

    // A grey stone only gets lighter or darker, and stays within the samples' range.
    const PixelFormat grey = PixelFormat::make(PixelFormat::kModeGray, 1, false);
    // 250 has little room above and 10 little below, so darkening is counted on the light stone
    // and lightening on the dark one. In 8 bits that means below 248 and above 12; the slack of 2
    // keeps rounding from counting as a shift.
    int darker = 0, lighter = 0;
    for (std::int32_t id = 0; id < 100; ++id) {
        const T v = recordOf<T>(id, 100, grey, {250}).pixel.samples[0];
        EXPECT_LE(v, full);
        const T dark = recordOf<T>(id, 100, grey, {10}).pixel.samples[0];
        EXPECT_GE(dark, 0);
        darker += v < (sizeof(T) == 1 ? 250 : (250 * 32768 + 127) / 255) - 2;
        lighter += dark > (sizeof(T) == 1 ? 10 : (10 * 32768 + 127) / 255) + 2;
    }
    EXPECT_GT(darker, 20);
    EXPECT_GT(lighter, 20);
}

TEST(StoneRecordCache, MakesEachIdOnceAndKeepsItsColour) {
    Pixel<uchar> stone(PixelFormat::rgb());
    stone.samples[0] = 206;
    stone.samples[1] = 164;
    stone.samples[2] = 102;
    StoneCache<uchar> cache(stone, 50, 30, 30);
    // Taken as a copy, so it keeps what the first lookup gave whatever the later ones do to the
    // cache. The second lookup of 7 is held by reference and shows the stored record itself.
    const StoneRecord<uchar> first = cache.record(7);
    cache.record(8);
    const StoneRecord<uchar>& again = cache.record(7);
    // Three lookups but two ids, so the repeated one must not have added a record.
    EXPECT_EQ(cache.size(), 2u);
    // Made directly from the same colour, variation and cell size, as the reference for both
    // lookups. If the cache applied the colour shift again on a repeated lookup, the second
    // comparison would fail.
    StoneRecord<uchar> fresh(stone.format);
    fresh.pixel = stone;
    makeStoneRecord(7, 50, 30, 30, fresh);
    for (const StoneRecord<uchar>* r : {&first, &again}) {
        EXPECT_EQ(r->offsetX, fresh.offsetX);
        EXPECT_EQ(r->sine, fresh.sine);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r->pixel.samples[c], fresh.pixel.samples[c]);
    }
}

} // namespace
