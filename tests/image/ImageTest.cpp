/*
 * Exercises pixel formats, images, views and pixels by writing known samples and reading them back
 * through their addresses. Formats determine where colour and alpha sit within a pixel, and the
 * copy and fill tests derive their expected values from those positions, so one loop serves
 * different layouts. Position-dependent patterns reveal samples that were moved, missed or
 * overwritten. Rectangles include their left and top edges and exclude right and bottom, a rule on
 * which the clipping, overlap and outside-value checks depend.
 */
#include "image/Image.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/geometry/Vector2.h"

using namespace lustrane;

namespace {
const PixelFormat kRGB = PixelFormat::rgb(false);
const PixelFormat kRGBA = PixelFormat::rgb(true);

// The format arrives by value, so the shared constants keep their alpha at index 3. In the
// returned copy of an RGBA format, alpha is at 0 and the colours start at 1.
PixelFormat imageAlphaFirst(PixelFormat f) {
    f.alphaLast = 0;
    return f;
}

// Writes a distinct value into every sample so copies can be traced.
template <class T> void fillPattern(Image<T>& img, int seed) {
    // The remainder keeps values between 0 and 249, which fits a uchar and leaves 250 and above
    // free as markers no pattern contains. Values do recur: x = 13, y = 0 and x = 0, y = 7 both
    // add 91, so tests compare by position and do not search for a value.
    for (int y = img.bounds().top; y < img.bounds().bottom; ++y)
        for (int x = img.bounds().left; x < img.bounds().right; ++x)
            for (int c = 0; c < img.format.totalChannels; ++c)
                img.pixelPtr(x, y)[c] = static_cast<T>((seed + x * 7 + y * 13 + c * 3) % 250);
}
} // namespace

TEST(PixelFormat, TotalChannelsAndPositions) {
    EXPECT_EQ(kRGBA.totalChannels, 4);
    EXPECT_EQ(kRGB.totalChannels, 3);
    EXPECT_EQ(PixelFormat::singleChannel(), (PixelFormat{666, 1, false, 1, 1, 1}));
    EXPECT_EQ(kRGBA.colourStart(), 0);
    EXPECT_EQ(kRGBA.alphaIndex(), 3);
    EXPECT_EQ(imageAlphaFirst(kRGBA).colourStart(), 1);
    EXPECT_EQ(imageAlphaFirst(kRGBA).alphaIndex(), 0);
    // The stored total can disagree with the fields it follows from; normalized() brings it back
    // to 4, three colours plus alpha.
    PixelFormat broken = kRGBA;
    broken.totalChannels = 9;
    EXPECT_EQ(broken.normalized().totalChannels, 4);
}

TEST(PixelFormat, IsCompatible) {
    const PixelFormat gray = PixelFormat::make(PixelFormat::kModeGray, 1, false);
    PixelFormat premultiplied = kRGBA;
    premultiplied.straightAlpha = 0;
    PixelFormat rgbPremulNoAlpha = kRGB;
    rgbPremulNoAlpha.straightAlpha = 0;
    const PixelFormat cmyk = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    const PixelFormat lab = PixelFormat::make(PixelFormat::kModeLab, 3, false);
    // Compatibility requires matching channel counts, the same presence of alpha and related
    // modes, but not the same alpha position. Lab has three colour channels just as RGB does, so
    // that pair shows that the count alone is not enough. The single-channel format and gray are
    // tried in both orders because the relation has to be symmetric for them.
    struct Case {
        PixelFormat a, b;
        bool expected;
    } cases[] = {
        {PixelFormat::singleChannel(), gray, true},
        {gray, PixelFormat::singleChannel(), true},
        {kRGB, kRGBA, false},
        {kRGBA, imageAlphaFirst(kRGBA), true},
        {kRGBA, premultiplied, false},
        {kRGB, rgbPremulNoAlpha, true}, // alpha kind only matters with alpha
        {kRGB, lab, false},
        {kRGB, cmyk, false},
        {PixelFormat::singleChannel(), kRGB, false}, // channel counts differ
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelFormat::isCompatible(c.a, c.b), c.expected) << c.a.mode << " " << c.b.mode;
}

TEST(Image, StridesOfEachSampleType) {
    // Rows are padded: five RGB pixels take 15 bytes and occupy 16. The strides count samples
    // rather than bytes, so the 24-byte ushort row below has a rowStride of 12, and
    // rowPlusPixelStride is 16 + 3 = 19 here.
    Image<uchar> a(kRGB, Rect(0, 0, 5, 3));
    EXPECT_EQ(a.buffer.rowBytes, 16);
    EXPECT_EQ(a.pixelStride, 3);
    EXPECT_EQ(a.rowStride, 16);
    EXPECT_EQ(a.rowPlusPixelStride, 19);
    Image<ushort> b(kRGBA, Rect(0, 0, 3, 3));
    EXPECT_EQ(b.buffer.rowBytes, 24);
    EXPECT_EQ(b.pixelStride, 4);
    EXPECT_EQ(b.rowStride, 12);
    SingleChannelImage<float> c(Rect(0, 0, 7, 2));
    EXPECT_EQ(c.buffer.rowBytes, 28);
    EXPECT_EQ(c.rowStride, 7);
    EXPECT_EQ(c.format, PixelFormat::singleChannel());
    EXPECT_EQ(c.outsideValue, 0.0f);
    Image<double> d(kRGBA, Rect(0, 0, 2, 2));
    EXPECT_EQ(d.buffer.rowBytes, 64);
    EXPECT_EQ(d.rowStride, 8);
    // A sample may itself be a structure. The stride then counts whole elements of 8 bytes, three
    // per row, and not the floats inside them.
    SingleChannelImage<Vector2<float>> v(Rect(0, 0, 3, 3));
    EXPECT_EQ(v.buffer.elementSize, 8);
    EXPECT_EQ(v.rowStride, 3);
}

TEST(Image, AddressingWithOffsetBounds) {
    // Coordinates are absolute, so (100, 50) is the first sample in memory. A row here has 4 * 4 =
    // 16 samples, which puts pixel (103, 51) at 16 + 3 * 4 = 28, while rowPlusPixelStride steps
    // one row down and one pixel right in a single addition.
    Image<ushort> img(kRGBA, Rect(100, 50, 104, 53));
    EXPECT_EQ(img.pixelPtr(100, 50), img.data());
    EXPECT_EQ(img.rowPtr(52), img.data() + 2 * img.rowStride);
    EXPECT_EQ(img.pixelPtr(103, 51), img.data() + img.rowStride + 3 * img.pixelStride);
    EXPECT_EQ(img.pixelPtr(101, 51), img.data() + img.rowPlusPixelStride);
}

TEST(Image, SubImageSharesThePixels) {
    auto parent = std::make_shared<Image<uchar>>(kRGBA, Rect(0, 0, 30, 30));
    fillPattern(*parent, 1);
    // The view keeps the parent's coordinates and row stride; only its bounds and start address
    // differ. Pixel (15, 12) therefore names the same memory through either image.
    auto sub = parent->subImage(Rect(10, 10, 20, 20));
    EXPECT_FALSE(sub->ownsData());
    EXPECT_EQ(sub->bounds(), Rect(10, 10, 20, 20));
    EXPECT_EQ(sub->data(), parent->pixelPtr(10, 10));
    EXPECT_EQ(sub->rowStride, parent->rowStride);
    EXPECT_EQ(sub->format, parent->format);
    // 251 cannot come from the pattern, so finding it in the parent proves that the write went
    // through the view.
    sub->pixelPtr(15, 12)[2] = 251;
    EXPECT_EQ(parent->pixelPtr(15, 12)[2], 251);
    sub->fillRect(0, sub->bounds());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Some pixels outside the view are zero from the start, for example x = 4, y = 17 with
            // 28 + 221 + 1 = 250. The second condition accounts for them, so the check finds both
            // missed and stray clearing.
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            EXPECT_EQ(parent->pixelPtr(x, y)[0] == 0, inside || (x * 7 + y * 13 + 1) % 250 == 0)
                << x << "," << y;
        }

    // A view over an existing buffer, as a host adapter makes one.
    Image<uchar> view(kRGBA, parent->buffer);
    EXPECT_FALSE(view.ownsData());
    EXPECT_EQ(view.data(), parent->data());

    SingleChannelImage<float> field(Rect(-5, -5, 5, 5));
    // The value is set before the view is made, and the view takes it over. The field starts at
    // (-5, -5), so this also covers addressing with negative bounds.
    field.outsideValue = -1.0f;
    auto part = field.subImage(Rect(0, 0, 5, 5));
    EXPECT_EQ(part->outsideValue, -1.0f);
    part->at(1, 1) = 3.0f;
    EXPECT_EQ(field.at(1, 1), 3.0f);
}

TEST(Image, CopyOverlapFrom) {
    struct Case {
        const char* name;
        PixelFormat dst, src;
    } cases[] = {
        {"same", kRGBA, kRGBA},
        {"rgba into rgb", kRGB, kRGBA},
        {"rgb into rgba", kRGBA, kRGB},
        {"alpha first into alpha last", kRGBA, imageAlphaFirst(kRGBA)},
        {"alpha last into alpha first", imageAlphaFirst(kRGBA), kRGBA},
        {"mask into gray", PixelFormat::make(PixelFormat::kModeGray, 1, false), PixelFormat::singleChannel()},
    };
    // The overlap is x 5 to 7 and y 3 to 5, nine pixels of the destination. The source also
    // extends past the right and bottom, where the copy must be clipped.
    const Rect dstBounds(0, 0, 8, 6), srcBounds(5, 3, 12, 10);
    for (const auto& c : cases) {
        Image<ushort> dst(c.dst, dstBounds);
        Image<ushort> src(c.src, srcBounds);
        // Seeds 3 and 100 make the patterns differ by 97 at the same position and channel, so old
        // and copied samples can be told apart.
        fillPattern(dst, 3);
        fillPattern(src, 100);
        Image<ushort> before(c.dst, dstBounds);
        // This snapshot is itself made with copyOverlapFrom, using equal formats and bounds, and
        // has to be taken before the copy under test changes dst.
        before.copyOverlapFrom(dst);
        dst.copyOverlapFrom(src);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // No upper limits are needed, because the destination ends before the source does
                // on both axes.
                const bool inside = x >= 5 && y >= 3;
                const ushort* d = dst.pixelPtr(x, y);
                const ushort* old = before.pixelPtr(x, y);
                for (int k = 0; k < c.dst.colourChannels; ++k) {
                    const ushort want =
                        inside ? src.pixelPtr(x, y)[c.src.colourStart() + k] : old[c.dst.colourStart() + k];
                    EXPECT_EQ(d[c.dst.colourStart() + k], want) << c.name << " colour " << k;
                }
                // Alpha is copied only when both formats have it. Copying RGB into RGBA must leave
                // the old alpha in place, even inside the overlap.
                if (c.dst.hasAlpha) {
                    const ushort want = inside && c.src.hasAlpha ? src.pixelPtr(x, y)[c.src.alphaIndex()]
                                                                 : old[c.dst.alphaIndex()];
                    EXPECT_EQ(d[c.dst.alphaIndex()], want) << c.name << " alpha at " << x << "," << y;
                }
            }
    }

    // Disjoint bounds: nothing changes.
    Image<uchar> a(kRGB, Rect(0, 0, 4, 4)), b(kRGB, Rect(4, 0, 8, 4));
    fillPattern(a, 1);
    fillPattern(b, 2);
    Image<uchar> copy(kRGB, a.bounds());
    copy.copyOverlapFrom(a);
    a.copyOverlapFrom(b);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(a.pixelPtr(x, y)[k], copy.pixelPtr(x, y)[k]);
}

TEST(Image, FillsAndPixelValues) {
    Image<uchar> img(imageAlphaFirst(kRGBA), Rect(0, 0, 5, 4));
    Pixel<uchar> p = img.makePixel();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p[k], 0);
    // Setting the colours leaves alpha at zero, so setOpaque is needed as well. It writes the full
    // value of the sample type: 255 here and 32768 for ushort further down.
    p.setColorSamples(200);
    p.setOpaque();
    EXPECT_EQ(p[0], 255); // alpha first
    EXPECT_EQ(p[1], 200);
    img.fillWithPixel(p);
    Pixel<uchar> noAlpha(kRGB);
    noAlpha.setColorSamples(9);
    img.fillRectWithPixel(noAlpha, Rect(3, 2, 10, 10)); // alpha left alone, clipped
    // Clipping reduces this rectangle to the single pixel (0, 0). Unlike a fill with a pixel,
    // fillRect writes the value into alpha too, which is why that pixel is checked apart from the
    // rest.
    img.fillRect(1, Rect(-5, -5, 1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uchar* s = img.pixelPtr(x, y);
            if (x == 0 && y == 0) {
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(s[k], 1);
                continue;
            }
            const uchar colour = (x >= 3 && y >= 2) ? 9 : 200;
            EXPECT_EQ(s[0], 255);
            for (int k = 1; k < 4; ++k)
                EXPECT_EQ(s[k], colour) << x << "," << y;
        }
    EXPECT_EQ(img.pixelAt(4, 3)[3], 9);

    Pixel<ushort> rgba(kRGBA), rgb(kRGB);
    rgba.setOpaque();
    // On a format without alpha this has no sample to set, and the colours must remain zero.
    rgb.setOpaque();
    EXPECT_EQ(rgba[3], 32768);
    EXPECT_EQ(*rgba.alphaSample(), 32768);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rgb[k], 0);

    // Assigning to a pixel attached to an image writes into the image; a copy is a value.
    Image<ushort> target(kRGBA, Rect(0, 0, 2, 1));
    target.fillRect(0, target.bounds());
    Pixel<ushort> window(kRGBA);
    // From here on the pixel refers to the image's own memory, so the assignment below copies
    // samples into the image and does not rebind the pixel.
    window.attach(target.pixelPtr(1, 0));
    window = rgba;
    EXPECT_EQ(target.pixelPtr(1, 0)[3], 32768);
    Pixel<ushort> copy(window);
    EXPECT_TRUE(copy.isValue());
    copy[3] = 5;
    EXPECT_EQ(target.pixelPtr(1, 0)[3], 32768);
}

// Every sample after fillRectWithPixel against the plain rule, over the layouts whose pixels are
// one word (gray+alpha 16-bit, RGBA 8-bit, RGBA 16-bit) and those that are not.
template <class T> void checkFillWithPixelLayouts() {
    const PixelFormat gray = PixelFormat::make(PixelFormat::kModeGray, 1, false);
    const PixelFormat grayAlpha = PixelFormat::make(PixelFormat::kModeGray, 1, true);
    const PixelFormat cmyk = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    const struct {
        PixelFormat image, pixel;
    } cases[] = {{kRGBA, kRGB},     {kRGBA, kRGBA},    {imageAlphaFirst(kRGBA), kRGBA},
                 {kRGB, kRGBA},     {grayAlpha, gray}, {grayAlpha, grayAlpha},
                 {gray, grayAlpha}, {cmyk, cmyk},      {kRGBA, cmyk}};
    // The rectangle sticks out at the top and right of the 7 by 4 image, so the fill has to clip
    // it to x 2 to 6 and y 0 to 2.
    const Rect rect(2, -1, 9, 3);
    for (const auto& c : cases) {
        Image<T> img(c.image, Rect(0, 0, 7, 4));
        fillPattern(img, 5);
        Image<T> before(c.image, img.bounds());
        // Filling with the same seed gives the same contents without relying on copyOverlapFrom.
        fillPattern(before, 5);
        Pixel<T> pixel(c.pixel);
        // The pixel formats used have at most four samples, giving 251 to 254. These fit a uchar
        // and lie outside the pattern's range, so a written sample cannot be mistaken for an old
        // one.
        for (int k = 0; k < c.pixel.totalChannels; ++k)
            pixel[k] = static_cast<T>(251 + k);
        img.fillRectWithPixel(pixel, rect);
        // Only the colours that both formats have are written. A CMYK pixel on an RGBA image sets
        // three colours, its fourth is ignored, and the image's alpha stays as it was.
        const int n = std::min(c.image.colourChannels, c.pixel.colourChannels);
        const bool alpha = c.image.hasAlpha && c.pixel.hasAlpha;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x)
                for (int k = 0; k < c.image.totalChannels; ++k) {
                    T expected = before.pixelPtr(x, y)[k];
                    if (rect.contains(IntPoint{x, y})) {
                        // With alpha first, the alpha sample gives -1 here; with alpha last it
                        // gives the colour count. Both fall outside 0 to n - 1 and go on to the
                        // alpha branch.
                        const int colour = k - c.image.colourStart();
                        if (colour >= 0 && colour < n)
                            expected = pixel.colorSamples()[colour];
                        else if (alpha && k == c.image.alphaIndex())
                            expected = *pixel.alphaSample();
                    }
                    EXPECT_EQ(img.pixelPtr(x, y)[k], expected)
                        << sizeof(T) << " bytes, " << c.image.totalChannels << " channels, " << x << "," << y
                        << " sample " << k;
                }
    }
}

TEST(Image, FillWithPixelSetsOnlyItsSamplesInEveryLayout) {
    checkFillWithPixelLayouts<uchar>();
    checkFillWithPixelLayouts<ushort>();
}

TEST(SingleChannelImage, ValueAtAndFill) {
    SingleChannelImage<ushort> mask(Rect(10, 10, 13, 12));
    mask.fill(7);
    mask.at(12, 11) = 32768;
    mask.outsideValue = 3;
    EXPECT_EQ(mask.valueAt({12, 11}), 32768);
    EXPECT_EQ(mask.valueAt({10, 10}), 7);
    // Column 13 and row 12 are the exclusive edges, so they already count as outside, as does
    // column 9 before the left edge. These reads return outsideValue and do not touch memory.
    EXPECT_EQ(mask.valueAt({13, 11}), 3);
    EXPECT_EQ(mask.valueAt({9, 10}), 3);
    EXPECT_EQ(mask.valueAt({11, 12}), 3);
    SingleChannelImage<double> field(Rect(0, 0, 3, 3));
    field.fillRect(0.5, Rect(0, 0, 3, 3));
    // Clipping leaves row 1, columns 1 and 2, so the rows above and below keep 0.5.
    field.fillRect(2.0, Rect(1, 1, 9, 2));
    EXPECT_EQ(field.at(0, 1), 0.5);
    EXPECT_EQ(field.at(1, 1), 2.0);
    EXPECT_EQ(field.at(2, 1), 2.0);
    EXPECT_EQ(field.at(2, 2), 0.5);
}

TEST(Image, ZeroSizeImagesAreNoOps) {
    // The width is zero but the height is not, so testing the height alone would not recognise
    // this image as empty.
    Image<uchar> empty(kRGBA, Rect(5, 5, 5, 9));
    Image<uchar> full(kRGBA, Rect(0, 0, 10, 10));
    fillPattern(full, 0);
    empty.fillRect(3, empty.bounds());
    empty.fillWithPixel(empty.makePixel());
    empty.copyOverlapFrom(full);
    full.copyOverlapFrom(empty);
    // The pattern's value at (5, 5) is 35 + 65 = 100; finding it shows that copying from an empty
    // image changed nothing there.
    EXPECT_EQ(full.pixelPtr(5, 5)[0], (5 * 7 + 5 * 13) % 250);
    auto view = full.subImage(Rect(3, 3, 3, 3));
    EXPECT_TRUE(view->bounds().isEmpty());
    SingleChannelImage<float> none(Rect(0, 0, 0, 0));
    none.fill(1.0f);
    // No pixel exists, so even the origin is outside and yields the default outsideValue of zero.
    EXPECT_EQ(none.valueAt({0, 0}), 0.0f);
}

TEST(Image, HugeImageThrowsBadAllocation) {
    try {
        // The image would need 2^24 * 2^24 * 32 = 2^53 bytes, a product that would wrap to 0 in
        // 32-bit arithmetic. The size has to be computed wide enough for the request to be refused
        // and not turned into a tiny buffer.
        Image<double> img(kRGBA, Rect(0, 0, 1 << 24, 1 << 24));
        FAIL();
    } catch (const std::bad_alloc& e) {
        // The text of std::bad_alloc differs between standard libraries, so this pins the exact
        // message as part of the behaviour. Catching by reference keeps the message of a derived
        // exception.
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_THROW(SingleChannelImage<uchar>(Rect(0, 0, 1 << 30, 1 << 30)), std::bad_alloc);
}
