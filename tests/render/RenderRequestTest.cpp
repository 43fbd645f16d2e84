/*
 * Checks the rectangles, masks and pixel copies that a request provides when it works from buffers
 * in memory, and that a mask can come from a host instead. Copies run in image coordinates, so
 * source and destination may cover different rectangles and meet in their overlap. Sample widths
 * are converted in some directions and refused in others; a refused copy, or one without a source,
 * gives kResultFailed.
 */
#include "render/final/RenderRequest.h"
#include "FakeHostAdapter.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace lustrane::test {
namespace {

// Passes one rectangle for the three image bounds and no host, so a read or write whose buffer is
// absent has nothing to fall back on.
RenderRequest bufferRequest(double scale, const Rect& imageBounds, BufferPtr input = nullptr,
                            BufferPtr output = nullptr, BufferPtr scaledMask = nullptr,
                            BufferPtr mask = nullptr, const Rect& scaledMaskRect = Rect()) {
    return RenderRequest(nullptr, nullptr, nullptr, scale, true, newParameterMap(), false, false,
                         PixelFormat::rgb(), imageBounds, imageBounds, imageBounds, 0, 0, std::move(input),
                         std::move(output), std::move(scaledMask), std::move(mask), Rect(), scaledMaskRect);
}

TEST(RenderRequestTest, ScaledRectanglesAreComputedUnlessGiven) {
    const RenderRequest half = bufferRequest(0.5, Rect(0, 0, 101, 51));
    // 101 × 0.5 is 50.5 and 51 × 0.5 is 25.5; the expected edges are 51 and 26, so a half-covered
    // pixel at the border is kept.
    EXPECT_EQ(half.scaledImageBounds(), Rect(0, 0, 51, 26));
    EXPECT_EQ(half.scaledMaskRect(), Rect(0, 0, 51, 26));
    const RenderRequest given =
        bufferRequest(0.5, Rect(0, 0, 101, 51), nullptr, nullptr, nullptr, nullptr, Rect(3, 4, 90, 91));
    EXPECT_EQ(given.scaledMaskRect(), Rect(3, 4, 90, 91));
}

TEST(RenderRequestTest, MaskPresenceAndReads) {
    const Rect b(0, 0, 8, 8);
    const RenderRequest scaledOnly =
        bufferRequest(1.0, b, nullptr, nullptr, makeFilledBuffer<uchar>(b, 1, 255));
    EXPECT_TRUE(scaledOnly.hasMask());
    VTImageBuffer destination(b, 1, 1);
    // A scaled mask alone counts as having a mask, but readMask does not take its pixels from it.
    EXPECT_EQ(scaledOnly.readMask(b, destination), kResultFailed);

    EXPECT_FALSE(bufferRequest(1.0, b).hasMask());

    // An 8-bit mask read into a 16-bit destination is widened, not misread.
    const RenderRequest withMask =
        bufferRequest(1.0, b, nullptr, nullptr, nullptr, makeFilledBuffer<uchar>(b, 1, 128));
    VTImageBuffer wide(Rect(4, 4, 12, 12), 2, 1);
    ASSERT_EQ(withMask.readMask(Rect(0, 0, 100, 100), wide), kResultDone);
    // The mask ends at 8 and the destination starts at 4, so (5, 5) lies in the shared part. 255
    // maps to 32768, and so 128 to 16448.
    EXPECT_EQ(sampleAt<ushort>(wide, 5, 5, 0), (128 * 32768 + 128) / 255);

    FakeHostAdapter host;
    host.hasMask = true;
    host.onReadMask = [](const Rect&, VTImageBuffer&) { return 12; };
    RenderRequest hosted = bufferRequest(1.0, b);
    hosted.host = &host;
    EXPECT_TRUE(hosted.hasMask());
    // The host's own code has to come back unchanged, whatever its value.
    EXPECT_EQ(hosted.readMask(b, destination), 12);
}

TEST(RenderRequestTest, WriteOutputCopiesTheOverlapOnly) {
    const auto output = makeFilledBuffer<uchar>(Rect(0, 0, 10, 10), 3, 0);
    const RenderRequest request = bufferRequest(1.0, Rect(0, 0, 10, 10), nullptr, output);
    const auto outside = makeFilledBuffer<uchar>(Rect(20, 20, 30, 30), 3, 200);
    // Having no overlap means nothing to copy, which is not a failure.
    EXPECT_EQ(request.writeOutput(*outside), kResultDone);
    const auto overlapping = makeFilledBuffer<uchar>(Rect(5, 5, 15, 15), 3, 200);
    EXPECT_EQ(request.writeOutput(*overlapping), kResultDone);
    // The overlap runs from 5 up to 10, so (4, 4) keeps its 0 and (9, 9) is the last pixel copied.
    EXPECT_EQ(sampleAt<uchar>(*output, 4, 4, 0), 0);
    EXPECT_EQ(sampleAt<uchar>(*output, 9, 9, 2), 200);
    EXPECT_EQ(bufferRequest(1.0, Rect(0, 0, 10, 10)).writeOutput(*overlapping), kResultFailed);
}

TEST(RenderRequestTest, ReadInputNarrowsSixteenBitInput) {
    const Rect b(0, 0, 4, 2);
    auto input = makeFilledBuffer<ushort>(b, 3, 32768);
    reinterpret_cast<ushort*>(input->pixelAddress(1, 0))[0] = 16384;
    const RenderRequest request = bufferRequest(1.0, b, input);
    VTImageBuffer destination(b, 1, 3);
    ASSERT_EQ(request.readInput(destination, {4, 2}), kResultDone);
    EXPECT_EQ(sampleAt<uchar>(destination, 0, 0, 0), 255);
    // 16384 × 255 / 32768 is 127.5, which has to round up.
    EXPECT_EQ(sampleAt<uchar>(destination, 1, 0, 0), 128);
}

TEST(RenderRequestTest, ReadInputAtFullSizeCopiesAndScalesOtherwise) {
    const Rect b(0, 0, 40, 30);
    const auto input = makeNoiseBuffer<uchar>(b, 3, 8);
    const RenderRequest request = bufferRequest(1.0, b, input);
    VTImageBuffer part(Rect(10, 5, 30, 25), 1, 3);
    ASSERT_EQ(request.readInput(part, {40, 30}), kResultDone);
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 30; ++x)
            ASSERT_EQ(sampleAt<uchar>(part, x, y, 1), sampleAt<uchar>(*input, x, y, 1));

    // Half size: a constant image stays constant whatever the filter.
    const RenderRequest flat = bufferRequest(0.5, b, makeFilledBuffer<uchar>(b, 3, 77));
    VTImageBuffer small(Rect(0, 0, 20, 15), 1, 3);
    ASSERT_EQ(flat.readInput(small, {20, 15}), kResultDone);
    // The last pixel would show a filter that mixes in something from beyond the border.
    EXPECT_EQ(sampleAt<uchar>(small, 19, 14, 2), 77);
}

TEST(RenderRequestTest, ReadInputRefusals) {
    const Rect b(0, 0, 4, 4);
    VTImageBuffer wide(b, 2, 3);
    // Unlike a mask, 8-bit input is not widened for a 16-bit destination.
    EXPECT_EQ(bufferRequest(1.0, b, makeFilledBuffer<uchar>(b, 3, 1)).readInput(wide, {4, 4}), kResultFailed);
    VTImageBuffer narrow(b, 1, 3);
    EXPECT_EQ(bufferRequest(1.0, b).readInput(narrow, {4, 4}), kResultFailed);
    VTImageBuffer single(b, 4, 3);
    EXPECT_EQ(bufferRequest(1.0, b, makeFilledBuffer<uchar>(b, 3, 1)).readInput(single, {4, 4}),
              kResultFailed);
}

} // namespace
} // namespace lustrane::test
