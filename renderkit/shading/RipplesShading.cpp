#include "renderkit/shading/RipplesShading.h"

#include "renderkit/progress/RowProgress.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/PixelHelpers.h"

#include <algorithm>
#include <memory>

namespace lustrane {

namespace {

double clamp01(double v) {
    return std::min(std::max(v, 0.0), 1.0);
}

void fillSampled(const Image<uchar>& source, double u, double v, Pixel<double>& p) {
    sampleBilinearToDouble(source, u, v, p);
}
void fillSampled(const Image<ushort>& source, double u, double v, Pixel<double>& p) {
    sampleBilinearOrClearDouble(source, u, v, p);
}

constexpr double kSmallCoordinate = 1e9;

// std::floor as an integer for |u| < kSmallCoordinate, without the library's rounding.
inline std::int32_t floorToInt(double u) {
    const std::int32_t t = static_cast<std::int32_t>(u);
    return double(t) > u ? t - 1 : t;
}

// sampleBilinearMask, read straight from the rows where all four neighbours lie inside.
template <class S> S maskSample(const SingleChannelImage<S>& mask, double u, double v) {
    if (!(std::fabs(u) < kSmallCoordinate && std::fabs(v) < kSmallCoordinate))
        return sampleBilinearMask(mask, u, v);
    const std::int32_t i = floorToInt(u);
    const std::int32_t j = floorToInt(v);
    const double fu = double(i);
    const double fv = double(j);
    const Rect& b = mask.bounds();
    if (!(b.left <= i && i + 1 < b.right && b.top <= j && j + 1 < b.bottom))
        return sampleBilinearMask(mask, u, v);
    const double fx = u - fu;
    const double fy = v - fv;
    const double s = (1.0 - fx) * (1.0 - fy) * double(mask.at(i, j)) +
                     (1.0 - fx) * fy * double(mask.at(i, j + 1)) +
                     fx * (1.0 - fy) * double(mask.at(i + 1, j)) + fx * fy * double(mask.at(i + 1, j + 1));
    return static_cast<S>(s);
}

// sampleBilinearSamples of a non-empty picture without alpha whose pixels hold N samples,
// with the channel loop fixed.
template <int N, class S> void sampleOpaque(const Image<S>& image, double u, double v, double* out) {
    const Rect& b = image.bounds();
    u = std::min(std::max(u, double(b.left)), double(b.right) - 0.01);
    v = std::min(std::max(v, double(b.top)), double(b.bottom) - 0.01);
    if (!(std::fabs(u) < kSmallCoordinate && std::fabs(v) < kSmallCoordinate)) {
        sampleBilinearSamples<double>(image, u, v, out);
        return;
    }
    const std::int32_t i = floorToInt(u);
    const std::int32_t j = floorToInt(v);
    const double fx = u - double(i);
    const double fy = v - double(j);
    const std::int32_t i1 = i + 1 < b.right ? i + 1 : i;
    const std::int32_t j1 = j + 1 < b.bottom ? j + 1 : j;
    const S* p00 = image.pixelPtr(i, j);
    const S* p01 = image.pixelPtr(i, j1);
    const S* p10 = image.pixelPtr(i1, j);
    const S* p11 = image.pixelPtr(i1, j1);
    const double w00 = (1.0 - fx) * (1.0 - fy);
    const double w01 = (1.0 - fx) * fy;
    const double w10 = fx * (1.0 - fy);
    const double w11 = fx * fy;
    for (int c = 0; c < N; ++c)
        out[c] = w00 * double(p00[c]) + w01 * double(p01[c]) + w10 * double(p10[c]) + w11 * double(p11[c]);
}

template <class S>
void renderRipples(const RipplesShading<S>& r, const Image<S>& source, const SingleChannelImage<S>& mask,
                   Image<S>& output, const Rect& tile, const AbortTester& abortTester,
                   ProgressUpdateSink* sink, double from, double to) {
    constexpr int F = SampleTraits<S>::full;
    constexpr double full = double(F);
    constexpr int deepInside = F == 255 ? 254 : 32767;
    const SingleChannelImage<double>& heights = *r.heights;
    const LightSource<double>& light = *r.light;
    const PixelFormat& sf = source.format;
    const PixelFormat& of = output.format;

    Pixel<double> highlight(PixelFormat::make(sf.mode, sf.colourChannels, true));
    for (int k = 0; k < std::min(sf.colourChannels, light.color.format.colourChannels); ++k)
        highlight.colorSamples()[k] = light.color.colorSamples()[k];
    *highlight.alphaSample() = 1.0;

    std::unique_ptr<ReflectionMapRenderer<double>> renderer;
    if (r.reflect && r.map && r.map->levelCount >= 1)
        renderer = std::make_unique<ReflectionMapRenderer<double>>(
            1.0, *r.map, sf, source.bounds(), source.bounds(), r.maxHeight, heights, 1.0);
    PixelFormat withAlpha = sf;
    if (!withAlpha.hasAlpha) {
        withAlpha.hasAlpha = true;
        withAlpha.alphaLast = 1;
    }
    withAlpha = withAlpha.normalized();

    const Rect sourceBounds = source.bounds();
    const double a = 1.0 - 0.98 * r.refraction;
    const double pixels = double(tile.width()) * double(tile.height());
    double done = 0.0;
    Pixel<double> k(sf);
    Pixel<double> lit(withAlpha);
    int top[Pixel<S>::kMaxSamples];
    const Rect& hb = heights.bounds();
    // The caller's heights reach a pixel past the tile: read them straight from the rows.
    const bool heightRows = Rect::intersected(tile.inflated(1), hb) == tile.inflated(1);
    const bool opaqueRgb = !sf.hasAlpha && sf.totalChannels == 3 && !sourceBounds.isEmpty();
    const int copied = std::min(sf.colourChannels, of.colourChannels);
    const std::int32_t left = std::max(tile.left, output.bounds().left);
    const std::int32_t right = std::min(tile.right, output.bounds().right);
    for (std::int32_t y = tile.top; y < tile.bottom; ++y) {
        abortTester.checkAbort();
        const bool rowInside = output.bounds().top <= y && y < output.bounds().bottom;
        const double* up = heightRows ? heights.rowPtr(y - 1) : nullptr;
        const double* mid = heightRows ? heights.rowPtr(y) : nullptr;
        const double* down = heightRows ? heights.rowPtr(y + 1) : nullptr;
        for (std::int32_t x = left; rowInside && x < right; ++x) {
            const IntPoint at{x, y};
            S* o = output.pixelPtr(x, y);
            const std::ptrdiff_t hx = x - hb.left;
            const double h = heightRows ? mid[hx] : heights.valueAt(at);
            if (h < 1e-6) {
                if (!sourceBounds.contains(at))
                    continue;
                const S* s = source.pixelPtr(x, y);
                for (int c = 0; c < copied; ++c)
                    o[of.colourStart() + c] = s[sf.colourStart() + c];
                if (sf.hasAlpha && of.hasAlpha)
                    o[of.alphaIndex()] = s[sf.alphaIndex()];
                continue;
            }
            const double sx =
                heightRows
                    ? (mid[hx + 1] - mid[hx - 1]) * 0.5
                    : (heights.valueAt(IntPoint{x + 1, y}) - heights.valueAt(IntPoint{x - 1, y})) * 0.5;
            const double sy =
                heightRows
                    ? (down[hx] - up[hx]) * 0.5
                    : (heights.valueAt(IntPoint{x, y + 1}) - heights.valueAt(IntPoint{x, y - 1})) * 0.5;
            const double q = sx * sx + sy * sy;
            double offset[2];
            refractionOffsetDouble(offset, a, h, sx, sy, q);
            DoublePoint point{double(x) + offset[0], double(y) + offset[1]};
            if (!(int(maskSample(mask, point.x, point.y)) >= deepInside || sourceBounds.containsPoint(point)))
                point = sourceBounds.mirrorPoint(point);
            if (opaqueRgb)
                sampleOpaque<3>(source, point.x, point.y, k.samples);
            else
                fillSampled(source, point.x, point.y, k);
            for (int c = 0; c < sf.totalChannels; ++c)
                k.samples[c] /= full;

            if (renderer) {
                for (int c = 0; c < sf.colourChannels; ++c)
                    lit.colorSamples()[c] = double(float(k.colorSamples()[c]));
                *lit.alphaSample() = sf.hasAlpha ? double(float(*k.alphaSample())) : 1.0;
                // Calm water shows what lies under it; only the tilted faces of the waves
                // catch the sky, so the map never lies over the picture as a second exposure.
                const double tilt = q / (q + 0.04);
                renderer->shadeAtPosition(lit, x, y, r.reflectionCoverage * tilt);
                for (int c = 0; c < sf.colourChannels; ++c)
                    k.colorSamples()[c] = lit.colorSamples()[c];
                if (sf.hasAlpha)
                    *k.alphaSample() = *lit.alphaSample();
            }
            addSpecularHighlight(k, highlight, sx, sy, q, light);

            for (int c = 0; c < sf.colourChannels; ++c)
                top[c] = static_cast<int>(clamp01(k.colorSamples()[c]) * full);
            const int m = int(mask.valueAt(at));
            if (!r.maskedOutput) {
                for (int c = 0; c < copied; ++c)
                    o[of.colourStart() + c] = static_cast<S>(top[c]);
                if (of.hasAlpha)
                    o[of.alphaIndex()] =
                        static_cast<S>(sf.hasAlpha ? static_cast<int>(clamp01(*k.alphaSample()) * full) : F);
            } else if (sf.hasAlpha && of.hasAlpha) {
                const int topAlpha = std::min(m, static_cast<int>(clamp01(*k.alphaSample()) * full));
                S& alpha = o[of.alphaIndex()];
                alpha = static_cast<S>(
                    static_cast<int>(clamp01((1.0 - double(m) / full) * double(alpha) / full) * full));
                compositeOverInteger(o, of, top, topAlpha);
            } else {
                S* c = o + of.colourStart();
                for (int ch = 0; ch < copied; ++ch)
                    c[ch] = static_cast<S>(int(c[ch]) + m * (top[ch] - int(c[ch])) / F);
            }
        }
        done += double(tile.width());
        if (sink)
            sink->update(0.05 + 0.95 * (from + (to - from) * (pixels > 0 ? done / pixels : 1.0)));
    }
}

} // namespace

template <class T>
void RipplesShading<T>::render(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink,
                               double from, double to) const {
    renderRipples(*this, *source, *mask, *output, tile, abortTester, sink, from, to);
}

template struct RipplesShading<uchar>;
template struct RipplesShading<ushort>;

} // namespace lustrane
