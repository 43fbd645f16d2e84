/*
 * Drags colour down each column of an image, in place and row by row from the top. For each
 * column, current gathers the source pixels met so far and fades, while previous keeps its state
 * from the row above, which is laid over the row's own pixel. The two public functions differ only
 * in sample type.
 */
#include "effects/rust/RustStreaks.h"

#include "effects/frame/PixelHelpers.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

template <class T> void toFloats(const T* s, const PixelFormat& f, Pixel<float>& out) {
    const float full = static_cast<float>(SampleTraits<T>::full);
    for (int c = 0; c < f.totalChannels; ++c)
        out.samples[c] = s[c];
    if (f.hasAlpha)
        *out.alphaSample() = s[f.alphaIndex()] / full;
}

template <class T>
VTResult smearStreaksOf(Image<T>& image, double length, const AbortTester& abortTester,
                        ProgressUpdateSink* sink, double from, double to) {
    const Rect& r = image.bounds();
    if (r.height() <= 0 || r.width() <= 0)
        return kResultDone;
    const PixelFormat& f = image.format;
    const int width = r.width();
    // Colours in their raw scale, alpha as a fraction.
    std::vector<Pixel<float>> previous(width, Pixel<float>(f));
    std::vector<Pixel<float>> current(width, Pixel<float>(f));
    // Columns that have not met a source yet measure their distance from the top row.
    std::vector<int> lastSource(width, r.top);
    const int full = SampleTraits<T>::full;
    // With a full scale of 255 this is 2, so an alpha of 3 already counts as a source.
    const int threshold = static_cast<int>(full * 0.01);
    const double h2 = length * length;
    Pixel<float> p(f);
    for (int i = r.top; i < r.bottom; ++i) {
        abortTester.checkAbort();
        if (sink)
            sink->update(from + (to - from) / r.height() * (i - r.top));
        T* row = image.rowPtr(i);
        for (int j = 0; j < width; ++j) {
            const T* s = row + j * image.pixelStride;
            toFloats(s, f, p);
            compositeOver(current[j], p, current[j]);
            if (s[f.alphaIndex()] > threshold)
                lastSource[j] = i;
            float& alpha = *current[j].alphaSample();
            // The fade builds up from row to row. At length 20 the divisor is 400; over clear
            // pixels ten rows multiply to exp(-(1 + 2 + … + 10) / 400), about 0.87. A length of 0
            // would divide by zero.
            alpha = static_cast<float>(alpha * stableExp(-((i + 1) - lastSource[j]) / h2));
        }
        for (int j = 0; j < width; ++j) {
            T* s = row + j * image.pixelStride;
            // The first loop left the row unwritten, so this still reads the source pixel.
            toFloats(s, f, p);
            compositeOver(p, previous[j], p);
            for (int c = 0; c < f.totalChannels; ++c)
                if (c != f.alphaIndex())
                    s[c] = static_cast<T>(static_cast<int>(p.samples[c] + 0.5f));
            s[f.alphaIndex()] =
                static_cast<T>(static_cast<int>(std::clamp(*p.alphaSample(), 0.0f, 1.0f) * full));
        }
        // Copied only after the row is written, so a pixel receives what came from above and not
        // its own colour a second time.
        for (int j = 0; j < width; ++j)
            previous[j] = current[j];
    }
    return kResultDone;
}

} // namespace

VTResult smearStreaks8(Image<uchar>& image, double length, const AbortTester& abortTester,
                       ProgressUpdateSink* sink, double from, double to) {
    return smearStreaksOf(image, length, abortTester, sink, from, to);
}

VTResult smearStreaks16(Image<ushort>& image, double length, const AbortTester& abortTester,
                        ProgressUpdateSink* sink, double from, double to) {
    return smearStreaksOf(image, length, abortTester, sink, from, to);
}

} // namespace lustrane
