/*
 * Checks the scaling of pixel buffers in tiles: resizeImage() handles whole buffers,
 * makeScaleTiles() cuts a destination into views, ScaleTile processes one view, and
 * reduceScaleResult() merges the result codes. A single resample() pass over the whole destination
 * is the reference for tiled output. Where pixels must stay untouched, they are preset to 9
 * beforehand.
 */
#include "render/ImageResize.h"
#include "RenderTestSupport.h"
#include "render/ImageResample.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lustrane::test {
namespace {

// Bounds and pixel size must match before any bytes are compared. Each row is compared over width
// * pixelBytes only, so bytes beyond the last pixel of a row have no influence.
bool sameSamples(const VTImageBuffer& a, const VTImageBuffer& b) {
    if (a.bounds != b.bounds || a.pixelBytes != b.pixelBytes)
        return false;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        if (std::memcmp(a.pixelAddress(a.bounds.left, y), b.pixelAddress(b.bounds.left, y),
                        static_cast<std::size_t>(a.width() * a.pixelBytes)) != 0)
            return false;
    return true;
}

template <class T> class ResizeImageTest : public ::testing::Test {};
TYPED_TEST_SUITE(ResizeImageTest, SampleTypes);

// Tiles on the pool compute exactly what one pass over the whole destination does.
TYPED_TEST(ResizeImageTest, EveryKindTiledEqualsWhole) {
    using T = TypeParam;
    const PixelFormat format = PixelFormat::rgb(true);
    const Rect sourceRect(0, 0, 203, 117);
    const auto source = makeNoiseBuffer<T>(sourceRect, 4, 21);
    // From 203x117 these are a reduction by roughly 2 to 3, one by nearly 8, and an enlargement by
    // about 2. None of the ratios is whole, so source positions fall between pixels.
    const Rect targets[] = {Rect(0, 0, 97, 41), Rect(0, 0, 26, 15), Rect(0, 0, 411, 230)};
    for (int kind = 0; kind <= 5; ++kind)
        for (const Rect& target : targets) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << kind << " to " << target.width() << "x" << target.height());
            VTImageBuffer tiled(target, sizeof(T), 4);
            ASSERT_EQ(resizeImage(tiled, *source, sizeof(T), format, sourceRect, target, kind, 5),
                      kResultDone);
            VTImageBuffer whole(target, sizeof(T), 4);
            Image<T> wholeImage(format, whole);
            const Image<T> sourceImage(format, *source);
            // The reference gets the same full rectangles as the tiled call. A tile that derived
            // its scale from its own part would sample other positions and differ here.
            resample(wholeImage, sourceImage, sourceRect, target, kind);
            EXPECT_TRUE(sameSamples(tiled, whole));
        }
}

TEST(ResizeImageTest, EqualSizesCopyByTheImagesOwnCoordinates) {
    const PixelFormat format = PixelFormat::rgb();
    const auto source = makeNoiseBuffer<uchar>(Rect(10, 10, 50, 40), 3, 5);
    VTImageBuffer destination(Rect(20, 0, 60, 30), 1, 3);
    std::memset(destination.data, 9, static_cast<std::size_t>(destination.rowBytes) * 30);
    // The rectangles' positions do not matter when their sizes agree.
    ASSERT_EQ(resizeImage(destination, *source, 1, format, Rect(0, 0, 8, 8), Rect(100, 100, 108, 108), 3, 4),
              kResultDone);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 60; ++x) {
            // The source spans columns 10 to 49 and rows 10 to 39, the destination columns 20 to
            // 59 and rows 0 to 29. They share columns 20 to 49 and rows 10 to 29, where a pixel
            // keeps its coordinates; the 100 pixel offset between the passed rectangles is not
            // applied.
            const bool overlap = x < 50 && y >= 10;
            const uchar expected = overlap ? sampleAt<uchar>(*source, x, y, 1) : uchar(9);
            ASSERT_EQ(sampleAt<uchar>(destination, x, y, 1), expected) << x << "," << y;
        }
}

TEST(ResizeImageTest, RefusesWhatItCannotDoWithoutTouchingPixels) {
    const PixelFormat format = PixelFormat::rgb();
    const auto source = makeNoiseBuffer<uchar>(Rect(0, 0, 40, 40), 3, 5);
    // Kinds 0 to 5 are accepted, so -1 and 6 lie just outside the range. A depth of 2 is refused
    // because both buffers were made with 1-byte samples.
    struct Case {
        int depth;
        int kind;
        VTResult expected;
    } cases[] = {{1, 6, kResultFailed}, {1, -1, kResultFailed}, {3, 1, kResultFailed}, {2, 1, kResultFailed}};
    for (const Case& c : cases) {
        VTImageBuffer destination(Rect(0, 0, 20, 20), 1, 3);
        std::memset(destination.data, 9, static_cast<std::size_t>(destination.rowBytes) * 20);
        EXPECT_EQ(
            resizeImage(destination, *source, c.depth, format, source->bounds, destination.bounds, c.kind, 4),
            c.expected);
        EXPECT_EQ(sampleAt<uchar>(destination, 7, 7, 0), 9);
    }
    // An empty destination counts as done rather than failed, even though the target rectangle is
    // 10x10.
    VTImageBuffer empty(Rect(0, 0, 0, 0), 1, 3);
    EXPECT_EQ(resizeImage(empty, *source, 1, format, source->bounds, Rect(0, 0, 10, 10), 1, 4), kResultDone);
}

TEST(MakeScaleTilesTest, PartsCoverTheDestinationOnceAndViewItsPixels) {
    auto destination = std::make_shared<Image<uchar>>(PixelFormat::rgb(), Rect(5, 7, 105, 57));
    auto source = std::make_shared<Image<uchar>>(PixelFormat::rgb(), Rect(0, 0, 10, 10));
    const auto one =
        makeScaleTiles<uchar>(destination, source, source->bounds(), destination->bounds(), 3, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->destination->bounds(), destination->bounds());
    EXPECT_EQ(one[0]->kind, 3);

    // Six is an upper limit on the tiles, not an exact count. The 1x1 target rectangle shows that
    // tiles are cut from the image's bounds and not from that rectangle.
    const auto many = makeScaleTiles<uchar>(destination, source, source->bounds(), Rect(0, 0, 1, 1), 1, 6);
    ASSERT_LE(many.size(), 6u);
    std::int64_t area = 0;
    for (const auto& tile : many) {
        const Rect b = tile->destination->bounds();
        area += std::int64_t(b.width()) * b.height();
        EXPECT_TRUE(b.isInside(destination->bounds()));
        // Equal addresses at equal coordinates mean a tile writes straight into the destination,
        // so nothing has to be copied back.
        EXPECT_EQ(tile->destination->pixelPtr(b.left, b.top), destination->pixelPtr(b.left, b.top));
        // The target rectangle is passed on uncut, which gives all tiles the same scale mapping.
        EXPECT_EQ(tile->destinationRect, Rect(0, 0, 1, 1));
        EXPECT_FALSE(tile->destination->ownsData());
    }
    // A missing strip would lower this sum and a repeated one would raise it.
    EXPECT_EQ(area, 100 * 50);
}

TEST(ScaleTileTest, UnknownKindFailsTheTile) {
    // Kind 9 is not refused while the tiles are made; the failure appears as a result code once
    // the tile is run.
    auto tiles = makeScaleTiles<uchar>(std::make_shared<Image<uchar>>(PixelFormat::rgb(), Rect(0, 0, 4, 4)),
                                       std::make_shared<Image<uchar>>(PixelFormat::rgb(), Rect(0, 0, 8, 8)),
                                       Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), 9, 1);
    EXPECT_EQ(ImageResize::ScaleTile<uchar>()(tiles.at(0)), kResultFailed);
}

TEST(ReduceScaleResultTest, OutOfMemoryIsNeverHiddenAndAbortStaysAbort) {
    struct Case {
        std::vector<VTResult> results;
        VTResult expected;
    } cases[] = {{{0, 0}, 0},   {{0, 1}, 1},        {{1, -1}, -1},
                 {{-1, 1}, -1}, {{-108, -1}, -108}, {{-1, -108, 1}, -108}};
    // The ranking is -108 over -1, -1 over 1, and 1 over 0, and later results cannot lower it.
    // {-1, -108, 1} goes from 0 to -1, then to -108, and stays there. Simply keeping the smallest
    // number would not do, since {0, 1} must give 1.
    for (const Case& c : cases) {
        VTResult accumulated = 0;
        for (VTResult r : c.results)
            reduceScaleResult(accumulated, r);
        EXPECT_EQ(accumulated, c.expected) << ::testing::PrintToString(c.results);
    }
}

} // namespace
} // namespace lustrane::test
