/*
 * Checks the row forms of the selection mask blend and the alpha multiplication, first against
 * their formulas and then against the whole-image forms. The 8-bit tests go through every pair of
 * sample values, the 16-bit ones through edge values, grids and random samples. These operations
 * change their output in place, so each test keeps or recomputes the old output to work out what
 * to expect. The last test compares the compositeOver template with compositeOver8 and
 * compositeOver16.
 */
#include "image/PixelOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lustrane {
namespace {

// The mask blend by its formula: in + (out - in) × m / full, truncated toward zero.
std::int64_t maskBlend(std::int64_t in, std::int64_t out, std::int64_t m, std::int64_t full) {
    // Truncating the change pulls the result toward in from either side. With m = 128 of 255,
    // going from 10 to 5 changes by -2.51, cut to -2, and gives 8; going from 5 to 10 gives 7.
    return in + static_cast<std::int64_t>(std::trunc(double((out - in) * m) / double(full)));
}

TEST(ApplySelectionMaskRow, Every8BitPairForEveryMaskValueWithStridesThatDiffer) {
    // Input pixels of four samples read as three (a padded stride), output packed: the row form
    // must follow each stride on its own.
    const int count = 65536, channels = 3, inStride = 4;
    std::vector<uchar> in(static_cast<std::size_t>(count) * inStride), out(count * channels), mask(count);
    for (int m = 0; m < 256; ++m) {
        // Both buffers are filled anew for each mask value, because the call below overwrites out
        // with its result.
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < channels; ++c) {
                // Channel c shifts the pair so that every channel sees other values.
                const int p = (k + c * 4099) & 0xFFFF;
                // The low byte of p is the input and the high byte the output, so k covers each
                // pair once. The shift wraps at 65536, which keeps this true for every channel: k
                // = 0, c = 1 gives p = 0x1003, in 3 and out 16.
                in[static_cast<std::size_t>(k) * inStride + c] = static_cast<uchar>(p & 0xFF);
                out[static_cast<std::size_t>(k) * channels + c] = static_cast<uchar>(p >> 8);
            }
            in[static_cast<std::size_t>(k) * inStride + 3] = 77; // never read
            mask[k] = static_cast<uchar>(m);
        }
        applySelectionMaskRow(in.data(), inStride, mask.data(), out.data(), channels, count, channels);
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < channels; ++c) {
                // out now holds the results, so the operands are worked out again from k and c.
                const int p = (k + c * 4099) & 0xFFFF;
                ASSERT_EQ(out[static_cast<std::size_t>(k) * channels + c],
                          maskBlend(p & 0xFF, p >> 8, m, 255))
                    << "in " << (p & 0xFF) << " out " << (p >> 8) << " m " << m;
            }
    }
}

TEST(ApplySelectionMaskRow, SixteenBitSamplesIncludingAboveFullScale) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(0, 65535), mask(0, 32768);
    const int edges[] = {0, 1, 16383, 16384, 32767, 32768, 40000, 65535};
    const int count = 4096, channels = 4;
    std::vector<ushort> in(count * channels), out(count * channels), m(count), before;
    for (int k = 0; k < count; ++k) {
        for (int c = 0; c < channels; ++c) {
            // The first 64 pixels combine each edge value with all eight: k % 8 picks the input
            // and k / 8 the output, rotated by c so that channels differ. Later pixels are random.
            in[k * channels + c] = static_cast<ushort>(k < 64 ? edges[k % 8] : sample(rng));
            out[k * channels + c] = static_cast<ushort>(k < 64 ? edges[(k / 8 + c) % 8] : sample(rng));
        }
        // The edge pixels cycle through mask 0, full scale 32768 and half 16384. No mask exceeds
        // full scale, so a blend stays between in and out and fits a ushort even above 32768: from
        // 40000 to 0 at half it gives 20000.
        m[k] = static_cast<ushort>(k < 64 ? (k % 3 == 0 ? 0 : k % 3 == 1 ? 32768 : 16384) : mask(rng));
    }
    before = out;
    applySelectionMaskRow(in.data(), channels, m.data(), out.data(), channels, count, channels);
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < channels; ++c) {
            const std::int64_t expected =
                maskBlend(in[k * channels + c], before[k * channels + c], m[k], 32768);
            ASSERT_EQ(out[k * channels + c], static_cast<ushort>(expected)) << k << " " << c;
        }
}

TEST(MultiplyAlphaRow, Every8BitPairAnd16BitGridAtTheirOwnAlphaIndices) {
    // Input alpha first in a pixel of four, output alpha last in a pixel of two.
    const int count = 65536;
    std::vector<uchar> in(count * 4), out(count * 2);
    for (int k = 0; k < count; ++k) {
        in[k * 4] = static_cast<uchar>(k & 0xFF);
        in[k * 4 + 1] = 9;
        out[k * 2] = 5;
        out[k * 2 + 1] = static_cast<uchar>(k >> 8);
    }
    multiplyAlphaRow(in.data(), 4, 0, out.data(), 2, 1, count);
    for (int k = 0; k < count; ++k) {
        // The product is cut, not rounded to nearest: 128 × 128 / 255 = 64.25 gives 64. The other
        // output sample must keep its 5.
        ASSERT_EQ(out[k * 2 + 1], (k & 0xFF) * (k >> 8) / 255) << k;
        ASSERT_EQ(out[k * 2], 5);
    }

    std::vector<int> values;
    // Steps of 257 give 128 values up to 32639, and the loop after this adds four more, among them
    // full scale itself. n is then 132, which makes 17,424 pairs.
    for (int v = 0; v <= 32768; v += 257)
        values.push_back(v);
    for (int v : {1, 16384, 32767, 32768})
        values.push_back(v);
    const int n = static_cast<int>(values.size());
    std::vector<ushort> in16(n * n * 2), out16(n * n * 2);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            in16[(i * n + j) * 2 + 1] = static_cast<ushort>(values[i]);
            out16[(i * n + j) * 2 + 1] = static_cast<ushort>(values[j]);
        }
    multiplyAlphaRow(in16.data(), 2, 1, out16.data(), 2, 1, n * n);
    // Full scale is 2^15, so the shift divides by it and rounds down: 32768 × v gives v back,
    // while 1 × 32767 gives 0.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ASSERT_EQ(out16[(i * n + j) * 2 + 1], (std::int64_t(values[i]) * values[j]) >> 15)
                << values[i] << " " << values[j];
}

// Row by row over a mixed pair of layouts, the row forms give the whole-image forms' pixels.
template <class T> void rowsMatchWholeImage() {
    std::mt19937 rng(11);
    // Draws int and casts later, since the standard does not allow this distribution for character
    // types such as uchar.
    std::uniform_int_distribution<int> sample(0, SampleTraits<T>::full);
    const Rect r(3, -2, 40, 17);
    PixelFormat alphaFirst = PixelFormat::rgb(true);
    alphaFirst.alphaLast = 0;
    Image<T> input(alphaFirst, r), byImage(PixelFormat::rgb(true), r), byRows(PixelFormat::rgb(true), r);
    SingleChannelImage<T> mask(Rect(10, 0, 30, 12));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < 4; ++c) {
                input.pixelPtr(x, y)[c] = static_cast<T>(sample(rng));
                // Both outputs start from the same samples, because each operation reads the
                // output it changes.
                byImage.pixelPtr(x, y)[c] = byRows.pixelPtr(x, y)[c] = static_cast<T>(sample(rng));
            }
    for (int y = mask.bounds().top; y < mask.bounds().bottom; ++y)
        for (int x = mask.bounds().left; x < mask.bounds().right; ++x)
            mask.at(x, y) = static_cast<T>(sample(rng));

    // The blend also changes the output's alpha, which multiplyAlpha then reads, so the row calls
    // below must follow the same order.
    applySelectionMask(r, input, mask, byImage);
    multiplyAlpha(r, input, byImage);
    // A row form gets pointers and a count but no bounds, so the caller clips to the mask. Outside
    // (10, 0, 30, 12) the whole-image form must therefore leave the output unblended for the two
    // to agree.
    const Rect m = Rect::intersected(r, mask.bounds());
    for (int y = m.top; y < m.bottom; ++y)
        applySelectionMaskRow(input.pixelPtr(m.left, y), input.pixelStride, mask.pixelPtr(m.left, y),
                              byRows.pixelPtr(m.left, y), byRows.pixelStride, m.width(), 4);
    for (int y = r.top; y < r.bottom; ++y)
        multiplyAlphaRow(input.pixelPtr(r.left, y), input.pixelStride, input.format.alphaIndex(),
                         byRows.pixelPtr(r.left, y), byRows.pixelStride, byRows.format.alphaIndex(),
                         r.width());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(byRows.pixelPtr(x, y)[c], byImage.pixelPtr(x, y)[c]) << x << "," << y << " " << c;
}

TEST(PixelOperationRows, RowsMatchWholeImageForms) {
    rowsMatchWholeImage<uchar>();
    rowsMatchWholeImage<ushort>();
}

TEST(PixelOperationTemplates, MatchTheirEightAndSixteenBitTwins) {
    const Rect r(0, 0, 16, 4);
    Image<uchar> top(PixelFormat::rgb(true), r), bottom(PixelFormat::rgb(true), r),
        a(PixelFormat::rgb(true), r), b(PixelFormat::rgb(true), r);
    Image<ushort> top16(PixelFormat::rgb(true), r), bottom16(PixelFormat::rgb(true), r),
        a16(PixelFormat::rgb(true), r), b16(PixelFormat::rgb(true), r);
    std::mt19937 rng(3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c) {
                top.pixelPtr(x, y)[c] = static_cast<uchar>(rng() & 0xFF);
                bottom.pixelPtr(x, y)[c] = static_cast<uchar>(rng() & 0xFF);
                // The remainder by 32769 lets full scale, 32768, occur.
                top16.pixelPtr(x, y)[c] = static_cast<ushort>(rng() % 32769);
                bottom16.pixelPtr(x, y)[c] = static_cast<ushort>(rng() % 32769);
                // Each pair of outputs starts equal, so a later difference can come only from the
                // two functions.
                a.pixelPtr(x, y)[c] = b.pixelPtr(x, y)[c] = 1;
                a16.pixelPtr(x, y)[c] = b16.pixelPtr(x, y)[c] = 1;
            }
    compositeOver8(r, top, bottom, a);
    compositeOver(r, top, bottom, b);
    compositeOver16(r, top16, bottom16, a16);
    compositeOver(r, top16, bottom16, b16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(a.pixelPtr(x, y)[c], b.pixelPtr(x, y)[c]);
                ASSERT_EQ(a16.pixelPtr(x, y)[c], b16.pixelPtr(x, y)[c]);
            }
}

} // namespace
} // namespace lustrane
