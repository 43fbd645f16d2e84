/*
 * Reads colour images between pixels, converts them to and from premultiplied alpha, fills
 * single-channel images and interpolates edge profiles. The public functions are thin wrappers
 * that pick a sample type and pass it to the templates in the unnamed namespace. Two templates do
 * the colour sampling: one weights colour by alpha and lets neighbours outside fade to
 * transparent, the other clamps the point and blends each channel alike. Both compute in double
 * and hand every result to a store callable, which alone decides between truncating and keeping
 * the fraction.
 */
#include "effects/frame/ImageSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lustrane {

namespace {

// Alpha-weighted sampling of an image with alpha last; Store writes one value.
template <class T, class Out, class Store>
void bilinearWithAlpha(const Image<T>& image, double x, double y, Out* out, Store store) {
    const int c = image.format.colourChannels;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const Rect& b = image.bounds();
    const T* px[4] = {nullptr, nullptr, nullptr, nullptr};
    const int xs[4] = {x0, x0, x0 + 1, x0 + 1};
    const int ys[4] = {y0, y0 + 1, y0, y0 + 1};
    const double base[4] = {(1.0 - fx) * (1.0 - fy), (1.0 - fx) * fy, fx * (1.0 - fy), fx * fy};
    double w[4];
    for (int i = 0; i < 4; ++i) {
        // A neighbour off the bounds keeps a null pointer and weight 0, so it lowers the alpha
        // without adding colour. The others weigh in by area times alpha.
        if (b.contains(IntPoint{xs[i], ys[i]})) {
            px[i] = image.pixelPtr(xs[i], ys[i]);
            w[i] = base[i] * px[i][c];
        } else {
            w[i] = 0.0;
        }
    }
    const double a = ((w[0] + w[1]) + w[2]) + w[3];
    // Alpha is stored before the early return, so a fully transparent result still writes it,
    // while the colour samples of out keep what the caller had there.
    store(out[c], a);
    if (a == 0.0)
        return;
    // Dividing by the summed alpha makes the colour weights add up to 1, so transparent pixels
    // don't darken the blend. Halfway between a pixel of alpha 200 and one of alpha 0 on the same
    // row, alpha is 100 and the colour is entirely that of the first.
    const double k = 1.0 / a;
    double wk[4];
    for (int i = 0; i < 4; ++i)
        wk[i] = w[i] * k;
    for (int s = 0; s < c; ++s) {
        double v = 0.0;
        for (int i = 0; i < 4; ++i)
            if (px[i])
                v += px[i][s] * wk[i];
        store(out[s], v);
    }
}

// Sampling of an image without alpha, point clamped. With cornerQuirk the
// lower right neighbour on the last row is the pixel itself (the effects'
// colour samplers); without it the last row repeats (the whole-pixel sampler).
template <class T, class Out, class Store>
void bilinearClamped(const Image<T>& image, double x, double y, Out* out, bool cornerQuirk, Store store) {
    const Rect& b = image.bounds();
    // Stopping 0.01 short of the exclusive edge keeps the floor on the last pixel: with bounds 0
    // to 10, x = 12 becomes 9.99 and reads column 9.
    x = x < b.left ? double(b.left) : std::min(x, b.right - 0.01);
    y = y < b.top ? double(b.top) : std::min(y, b.bottom - 0.01);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const bool lastRow = y0 + 1 >= b.bottom;
    const bool lastColumn = x0 + 1 >= b.right;
    const T* p00 = image.pixelPtr(x0, y0);
    const T* p01 = lastRow ? p00 : image.pixelPtr(x0, y0 + 1);
    const T* p10 = lastColumn ? p00 : image.pixelPtr(x0 + 1, y0);
    const T* p11;
    // The column is tested first, so in the corner p11 follows p01, which is p00 there. The quirk
    // matters just on the last row before the last column: with p00 = 100, p10 = 200 and both
    // fractions 0.5, it gives 125 instead of 150.
    if (lastColumn)
        p11 = p01;
    else if (lastRow)
        p11 = cornerQuirk ? p00 : p10;
    else
        p11 = image.pixelPtr(x0 + 1, y0 + 1);
    for (int s = 0; s < image.format.totalChannels; ++s) {
        const double v = ((1.0 - fx) * (1.0 - fy) * p00[s] + (1.0 - fx) * fy * p01[s]) +
                         fx * (1.0 - fy) * p10[s] + fx * fy * p11[s];
        store(out[s], v);
    }
}

// Drops the fraction, so 199.9 is stored as 199.
template <class T> void truncateInto(T& out, double v) {
    out = static_cast<T>(v);
}

// Full is the sample value that means opaque and selects the arithmetic at compile time. The
// current alpha kind is not consulted: a second call would multiply by alpha again, so the image
// must hold straight colour on entry.
template <class T, int Full> void premultiplyImage(Image<T>& image) {
    if (!image.format.hasAlpha)
        return;
    const int c = image.format.colourChannels;
    const int cs = image.format.colourStart();
    const int ai = image.format.alphaIndex();
    const Rect& b = image.bounds();
    for (int y = b.top; y < b.bottom; ++y) {
        T* p = image.rowPtr(y);
        for (int x = b.left; x < b.right; ++x, p += image.pixelStride) {
            const std::uint32_t a = p[ai];
            for (int j = 0; j < c; ++j) {
                // Unsigned 32-bit operands hold the product of two 16-bit samples, and the added
                // half divisor rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 =
                // 100.
                const std::uint32_t v = p[cs + j];
                p[cs + j] =
                    Full == 255 ? static_cast<T>((v * a + 127) / 255) : static_cast<T>((v * a + 16384) >> 15);
            }
        }
    }
    image.format.straightAlpha = 0;
}

// The counterpart of premultiplyImage, which expects premultiplied colour and likewise doesn't
// check for it. Rounding in both directions means a round trip need not restore the exact value.
template <class T, int Full> void unpremultiplyImage(Image<T>& image) {
    if (!image.format.hasAlpha)
        return;
    const int c = image.format.colourChannels;
    const int cs = image.format.colourStart();
    const int ai = image.format.alphaIndex();
    const Rect& b = image.bounds();
    for (int y = b.top; y < b.bottom; ++y) {
        T* p = image.rowPtr(y);
        for (int x = b.left; x < b.right; ++x, p += image.pixelStride) {
            const std::uint32_t a = p[ai];
            // Nothing can be recovered at alpha 0 and the division would fail, so the colour stays
            // as stored.
            if (a == 0)
                continue;
            for (int j = 0; j < c; ++j) {
                const std::uint32_t v = p[cs + j];
                // Adding half of alpha rounds the quotient: 100 at alpha 128 gives (64 + 25500) /
                // 128 = 199. A colour above its alpha would pass full scale, as 130 at alpha 128
                // gives 259, hence the limit on the next line.
                const std::uint32_t r = Full == 255 ? (a / 2 + v * 255) / a : (v * 32768 + a / 2) / a;
                p[cs + j] = static_cast<T>(std::min<std::uint32_t>(r, Full));
            }
        }
    }
    image.format.straightAlpha = 1;
}

template <class T>
void copyOrFill(SingleChannelImage<T>& image, const SingleChannelImage<T>& source, T value) {
    // Both images are addressed in the same coordinates, so the overlap needs no offset. The row
    // copies rely on the samples of a row lying side by side.
    const Rect overlap = Rect::intersected(image.bounds(), source.bounds());
    if (!overlap.isEmpty())
        for (int y = overlap.top; y < overlap.bottom; ++y)
            std::memcpy(image.pixelPtr(overlap.left, y), source.pixelPtr(overlap.left, y),
                        sizeof(T) * static_cast<std::size_t>(overlap.width()));
    // Without an overlap the whole image is filled; otherwise just the parts around the copied
    // area.
    const RectList rest =
        overlap.isEmpty() ? RectList{image.bounds()} : subtractRect(image.bounds(), overlap);
    for (const Rect& r : rest) {
        if (r.isEmpty())
            continue;
        // The first row is filled by value and then serves as the source for the rows below it.
        T* first = image.pixelPtr(r.left, r.top);
        std::fill_n(first, r.width(), value);
        for (int y = r.top + 1; y < r.bottom; ++y)
            std::memcpy(image.pixelPtr(r.left, y), first, sizeof(T) * static_cast<std::size_t>(r.width()));
    }
}

} // namespace

void sampleBilinearOrClear(const Image<uchar>& image, const double p[2], Pixel<uchar>& out) {
    if (image.format.hasAlpha)
        bilinearWithAlpha(image, p[0], p[1], out.samples, truncateInto<uchar>);
    else
        bilinearClamped(image, p[0], p[1], out.samples, true, truncateInto<uchar>);
}

void sampleBilinearOrClear(const Image<ushort>& image, const double p[2], Pixel<ushort>& out) {
    if (image.format.hasAlpha)
        bilinearWithAlpha(image, p[0], p[1], out.samples, truncateInto<ushort>);
    else
        bilinearClamped(image, p[0], p[1], out.samples, true, truncateInto<ushort>);
}

void sampleBilinearOrClearDouble(const Image<uchar>& image, const double p[2], Pixel<double>& out) {
    auto keep = [](double& o, double v) { o = v; };
    if (image.format.hasAlpha)
        bilinearWithAlpha(image, p[0], p[1], out.samples, keep);
    else
        bilinearClamped(image, p[0], p[1], out.samples, true, keep);
}

void sampleBilinearOrClearDouble(const Image<ushort>& image, const double p[2], Pixel<double>& out) {
    auto keep = [](double& o, double v) { o = v; };
    if (image.format.hasAlpha)
        bilinearWithAlpha(image, p[0], p[1], out.samples, keep);
    else
        bilinearClamped(image, p[0], p[1], out.samples, true, keep);
}

void sampleBilinearFloat(const Image<ushort>& image, float x, float y, Pixel<float>& out) {
    auto keep = [](float& o, double v) { o = static_cast<float>(v); };
    if (image.format.hasAlpha) {
        bilinearWithAlpha(image, x, y, out.samples, keep);
        return;
    }
    // Clamp limits in single precision.
    const Rect& b = image.bounds();
    // A NaN coordinate ends at the high limit, because std::min returns its first argument when
    // the comparison is false. For large bounds the float subtraction can round back to the edge
    // itself, as at 1048576; the double clamp in bilinearClamped then still pulls the point
    // inside.
    const float cx = x < float(b.left) ? float(b.left) : std::min(float(b.right) - 0.01f, x);
    const float cy = y < float(b.top) ? float(b.top) : std::min(float(b.bottom) - 0.01f, y);
    bilinearClamped(image, cx, cy, out.samples, true, keep);
}

// Alpha, if present, is blended like any other channel here, without weighting the colour by it.
void sampleBilinear(const Image<uchar>& image, double x, double y, Pixel<uchar>& out) {
    bilinearClamped(image, x, y, out.samples, false, truncateInto<uchar>);
}
void sampleBilinear(const Image<ushort>& image, double x, double y, Pixel<ushort>& out) {
    bilinearClamped(image, x, y, out.samples, false, truncateInto<ushort>);
}

void premultiply(Image<uchar>& image) {
    premultiplyImage<uchar, 255>(image);
}
void premultiply(Image<ushort>& image) {
    premultiplyImage<ushort, 32768>(image);
}
void unpremultiply(Image<uchar>& image) {
    unpremultiplyImage<uchar, 255>(image);
}
void unpremultiply(Image<ushort>& image) {
    unpremultiplyImage<ushort, 32768>(image);
}

void copyFromOrFill(SingleChannelImage<uchar>& image, const SingleChannelImage<uchar>& source, uchar value) {
    copyOrFill(image, source, value);
}
void copyFromOrFill(SingleChannelImage<ushort>& image, const SingleChannelImage<ushort>& source,
                    ushort value) {
    copyOrFill(image, source, value);
}

double interpolateRowProfile(const EdgeRun& run, const double p[2]) {
    const std::vector<float>& v = run.depthProfile;
    const double x = p[0], y = p[1];
    const int s = run.bounds.left;
    const int m = static_cast<int>(v.size());
    // An empty profile counts as depth 0.
    if (m == 0)
        return -y;
    // Profile entry 0 belongs to the left column of the run's bounds.
    const double d = x - s;
    // Within reach floorToInt's whole numbers, those of the library's floor and ceil without a
    // call (the drifts and icicles take two a pixel); far outside, or NaN, the library's.
    const bool near = std::fabs(d) < 1e9 && std::fabs(x) < 1e9;
    const int lo = near ? floorToInt(d) : static_cast<int>(std::floor(d));
    const int hi = near ? (double(lo) == d ? lo : lo + 1) : static_cast<int>(std::ceil(d));
    // Columns before the first entry or past the last hold the end value, which also keeps both
    // indices below inside the vector.
    if (lo < 0)
        return v[0] - y;
    if (hi >= m)
        return v[static_cast<std::size_t>(m - 1)] - y;
    // The left bound is whole, so x and d have the same fraction. With left 5, profile 10, 20 and
    // the point (5.25, 3), lo is 0, hi is 1 and f is 0.25, giving 12.5 - 3 = 9.5. On a whole
    // column lo equals hi and the entry is returned as it is.
    const double f = x - (near ? double(floorToInt(x)) : std::floor(x));
    const float value =
        v[static_cast<std::size_t>(lo)] +
        static_cast<float>((v[static_cast<std::size_t>(hi)] - v[static_cast<std::size_t>(lo)]) * f);
    return static_cast<double>(value) - y;
}

} // namespace lustrane
