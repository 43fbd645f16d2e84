#pragma once

#include "effects/frame/EffectMath.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/edges/EdgeRun.h"
#include "image/geometry/Rect.h"

#include <cmath>
#include <vector>

namespace lustrane {

// Samplers and fills over images that the effect tasks call per pixel. None
// allocates or fails: points outside the bounds read the outside value, as
// transparent, or clamped, as each says.

// The bilinear blend of four neighbours (q01 below q00, q10 right of it); equal ones are returned
// as they are.
template <class T> inline double blendBilinear(T q00, T q01, T q10, T q11, double fx, double fy) {
    if (q00 == q01 && q10 == q11 && q00 == q10)
        return static_cast<double>(q00);
    return (1.0 - fx) * (1.0 - fy) * q00 + (1.0 - fx) * fy * q01 + (1.0 - fy) * fx * q10 + fx * fy * q11;
}

// oneChannelBilinear where a neighbour may lie off the bounds: out of line, so that the common
// case stays small enough to inline.
template <class T>
__attribute__((noinline)) double oneChannelBilinearAtEdge(const SingleChannelImage<T>& image, int x0, int y0,
                                                          double fx, double fy) {
    return blendBilinear(image.valueAt(IntPoint{x0, y0}), image.valueAt(IntPoint{x0, y0 + 1}),
                         image.valueAt(IntPoint{x0 + 1, y0}), image.valueAt(IntPoint{x0 + 1, y0 + 1}), fx,
                         fy);
}

// Bilinear sample of a one-channel image; neighbours off the bounds read the
// outside value. Integer samples are truncated, not rounded.
template <class T>
inline __attribute__((always_inline)) double oneChannelBilinear(const SingleChannelImage<T>& image,
                                                                const double p[2]) {
    const double x = p[0], y = p[1];
    const int x0 = floorToInt(x);
    const int y0 = floorToInt(y);
    const double fx = x - x0, fy = y - y0;
    const Rect& b = image.bounds();
    // Without a bounds check per neighbour where all four lie inside: the effects call this per
    // pixel in their inner loops.
    if (!(x0 >= b.left && x0 + 1 < b.right && y0 >= b.top && y0 + 1 < b.bottom))
        return oneChannelBilinearAtEdge(image, x0, y0, fx, fy);
    const T* r0 = image.pixelPtr(x0, y0);
    const T* r1 = image.pixelPtr(x0, y0 + 1);
    return blendBilinear(r0[0], r1[0], r0[image.pixelStride], r1[image.pixelStride], fx, fy);
}

inline int sampleBilinear(const SingleChannelImage<uchar>& image, const double p[2]) {
    return static_cast<int>(oneChannelBilinear(image, p));
}
inline int sampleBilinear(const SingleChannelImage<ushort>& image, const double p[2]) {
    return static_cast<int>(oneChannelBilinear(image, p));
}
inline float sampleBilinear(const SingleChannelImage<float>& image, const double p[2]) {
    return static_cast<float>(oneChannelBilinear(image, p));
}
inline double sampleBilinear(const SingleChannelImage<double>& image, const double p[2]) {
    return oneChannelBilinear(image, p);
}

// Bilinear sample of a colour image. With alpha (stored last), neighbours off
// the bounds are transparent and colour is averaged by alpha; a zero alpha
// leaves out's colour alone. Without alpha the point is clamped into the bounds.
void sampleBilinearOrClear(const Image<uchar>& image, const double p[2], Pixel<uchar>& out);
void sampleBilinearOrClear(const Image<ushort>& image, const double p[2], Pixel<ushort>& out);
// The samplers without truncation, on the 0..255 and 0..32768 scales.
void sampleBilinearOrClearDouble(const Image<uchar>& image, const double p[2], Pixel<double>& out);
void sampleBilinearOrClearDouble(const Image<ushort>& image, const double p[2], Pixel<double>& out);
// The same walk into float samples on the 0..32768 scale.
void sampleBilinearFloat(const Image<ushort>& image, float x, float y, Pixel<float>& out);

// Every sample of the pixel at (x, y), clamped into the bounds; the last row
// and column repeat themselves.
void sampleBilinear(const Image<uchar>& image, double x, double y, Pixel<uchar>& out);
void sampleBilinear(const Image<ushort>& image, double x, double y, Pixel<ushort>& out);

// Colour × alpha (and back) over the whole image; sets the layout's alpha kind.
// Images without alpha are left as they are.
void premultiply(Image<uchar>& image);
void premultiply(Image<ushort>& image);
void unpremultiply(Image<uchar>& image);
void unpremultiply(Image<ushort>& image);

// Copies the overlap with source and fills the rest of the image with value.
void copyFromOrFill(SingleChannelImage<uchar>& image, const SingleChannelImage<uchar>& source, uchar value);
void copyFromOrFill(SingleChannelImage<ushort>& image, const SingleChannelImage<ushort>& source,
                    ushort value);

// left ≤ x < right and top ≤ y < bottom; NaN gives false.
inline bool containsPointHalfOpen(const Rect& r, const double p[2]) {
    return double(r.left) <= p[0] && p[0] < double(r.right) && double(r.top) <= p[1] &&
           p[1] < double(r.bottom);
}

// The depth of a run's profile at column x (interpolated, ends held) minus y.
double interpolateRowProfile(const EdgeRun& run, const double p[2]);

} // namespace lustrane
