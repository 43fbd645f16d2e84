#pragma once

#include "image/EdgeRun.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/Rect.h"

#include <vector>

namespace lustrane {

// Samplers and fills over images that the effect tasks call per pixel. None
// allocates or fails: points outside the bounds read the outside value, as
// transparent, or clamped, as each says.

// Bilinear sample of a one-channel image; neighbours off the bounds read the
// outside value. Integer samples are truncated, not rounded.
int sampleBilinear(const SingleChannelImage<uchar>& image, const double p[2]);
int sampleBilinear(const SingleChannelImage<ushort>& image, const double p[2]);
float sampleBilinear(const SingleChannelImage<float>& image, const double p[2]);
double sampleBilinear(const SingleChannelImage<double>& image, const double p[2]);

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
