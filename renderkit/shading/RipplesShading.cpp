#include "renderkit/shading/RipplesShading.h"

#include "renderkit/progress/RowProgress.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/PixelHelpers.h"

#include <algorithm>
#include <cmath>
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

// A highlight of opacity at most `opacity` laid over colour samples c (no alpha), moving each
// by at most opacity × (|s| + |c|), leaves every output level where it was when no level
// boundary lies that close (the margin covers the rounding of the sums).
inline bool faintHighlightKeepsLevels(const double* c, const double* s, int n, double opacity, double full) {
    for (int k = 0; k < n; ++k) {
        const double v = clamp01(c[k]) * full;
        const double reach = full * opacity * (std::fabs(s[k]) + std::fabs(c[k])) + 1e-6;
        const double above = v - std::floor(v);
        if (!(above > reach && 1.0 - above > reach))
            return false;
    }
    return true;
}

PixelFormat withAlphaOf(PixelFormat f) {
    if (!f.hasAlpha) {
        f.hasAlpha = true;
        f.alphaLast = 1;
    }
    return f.normalized();
}

// What the shading of one tile's pixels shares: the set-up made once, and the working pixels.
template <class S> struct TileShading {
    static constexpr int F = SampleTraits<S>::full;
    static constexpr double full = double(F);
    static constexpr int deepInside = F == 255 ? 254 : 32767;

    TileShading(const RipplesShading<S>& r, const Rect& tile);
    // One pixel of a row inside the output; the rows of heights are null unless heightRows.
    void shade(std::int32_t x, std::int32_t y, const double* up, const double* mid, const double* down);

    const RipplesShading<S>& r;
    const Image<S>& source;
    const SingleChannelImage<S>& mask;
    Image<S>& output;
    const SingleChannelImage<double>& heights;
    const LightSource<double>& light;
    const PixelFormat& sf;
    const PixelFormat& of;
    Pixel<double> highlight;
    std::unique_ptr<ReflectionMapRenderer<double>> renderer;
    Pixel<double> k;
    Pixel<double> lit;
    // Below faintBelow the highlight's opacity, intensity × r^exponent, stays under a
    // thousandth of a level: where that moves no level the power is not worked out.
    double faintOpacity = 1e-3 / full;
    double faintBelow = -1.0;
    Rect sourceBounds;
    double a;
    Rect hb;
    // The caller's heights reach a pixel past the tile: read them straight from the rows.
    bool heightRows;
    bool opaqueRgb;
    int copied;
};

template <class S>
TileShading<S>::TileShading(const RipplesShading<S>& r_, const Rect& tile)
    : r(r_), source(*r.source), mask(*r.mask), output(*r.output), heights(*r.heights), light(*r.light),
      sf(source.format), of(output.format), highlight(PixelFormat::make(sf.mode, sf.colourChannels, true)),
      k(sf), lit(withAlphaOf(sf)), sourceBounds(source.bounds()), a(1.0 - 0.98 * r.refraction),
      hb(heights.bounds()), heightRows(Rect::intersected(tile.inflated(1), hb) == tile.inflated(1)),
      opaqueRgb(!sf.hasAlpha && sf.totalChannels == 3 && !sourceBounds.isEmpty()),
      copied(std::min(sf.colourChannels, of.colourChannels)) {
    for (int c = 0; c < std::min(sf.colourChannels, light.color.format.colourChannels); ++c)
        highlight.colorSamples()[c] = light.color.colorSamples()[c];
    *highlight.alphaSample() = 1.0;
    if (r.reflect && r.map && r.map->levelCount >= 1)
        renderer = std::make_unique<ReflectionMapRenderer<double>>(
            1.0, *r.map, sf, source.bounds(), source.bounds(), r.maxHeight, heights, 1.0);
    if (!sf.hasAlpha && light.exponent > 0.0 && light.intensity != 0.0)
        faintBelow = std::pow(faintOpacity / std::fabs(light.intensity), 1.0 / light.exponent) * (1.0 - 1e-6);
}

template <class S>
void TileShading<S>::shade(std::int32_t x, std::int32_t y, const double* up, const double* mid,
                           const double* down) {
    const IntPoint at{x, y};
    S* o = output.pixelPtr(x, y);
    const std::ptrdiff_t hx = x - hb.left;
    const double h = heightRows ? mid[hx] : heights.valueAt(at);
    if (h < 1e-6) {
        if (!sourceBounds.contains(at))
            return;
        const S* s = source.pixelPtr(x, y);
        for (int c = 0; c < copied; ++c)
            o[of.colourStart() + c] = s[sf.colourStart() + c];
        if (sf.hasAlpha && of.hasAlpha)
            o[of.alphaIndex()] = s[sf.alphaIndex()];
        return;
    }
    const double sx = heightRows
                          ? (mid[hx + 1] - mid[hx - 1]) * 0.5
                          : (heights.valueAt(IntPoint{x + 1, y}) - heights.valueAt(IntPoint{x - 1, y})) * 0.5;
    const double sy = heightRows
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
    double reflected;
    if (highlightReflection(sx, sy, q, light, reflected) &&
        !(reflected <= faintBelow && faintHighlightKeepsLevels(k.colorSamples(), highlight.colorSamples(),
                                                               sf.colourChannels, faintOpacity, full)))
        layOverWithAlpha(k, highlight, light.intensity * double(std::pow(reflected, light.exponent)));

    int top[Pixel<S>::kMaxSamples];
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
        alpha =
            static_cast<S>(static_cast<int>(clamp01((1.0 - double(m) / full) * double(alpha) / full) * full));
        compositeOverInteger(o, of, top, topAlpha);
    } else {
        S* c = o + of.colourStart();
        for (int ch = 0; ch < copied; ++ch)
            c[ch] = static_cast<S>(int(c[ch]) + m * (top[ch] - int(c[ch])) / F);
    }
}

// The pixels from left on that a wider path has shaded; the plain loop does the rest.
template <class S>
std::int32_t shadeInLanes(TileShading<S>&, std::int32_t left, std::int32_t, std::int32_t, const double*,
                          const double*, const double*) {
    return left;
}

// LANES//

template <class S>
void renderRipples(const RipplesShading<S>& r, const Rect& tile, const AbortTester& abortTester,
                   ProgressUpdateSink* sink, double from, double to) {
    TileShading<S> shading(r, tile);
    const Image<S>& output = *r.output;
    const SingleChannelImage<double>& heights = *r.heights;
    const double pixels = double(tile.width()) * double(tile.height());
    double done = 0.0;
    const std::int32_t left = std::max(tile.left, output.bounds().left);
    const std::int32_t right = std::min(tile.right, output.bounds().right);
    for (std::int32_t y = tile.top; y < tile.bottom; ++y) {
        abortTester.checkAbort();
        const bool rowInside = output.bounds().top <= y && y < output.bounds().bottom;
        const double* up = shading.heightRows ? heights.rowPtr(y - 1) : nullptr;
        const double* mid = shading.heightRows ? heights.rowPtr(y) : nullptr;
        const double* down = shading.heightRows ? heights.rowPtr(y + 1) : nullptr;
        if (rowInside && left < right)
            for (std::int32_t x = shadeInLanes(shading, left, right, y, up, mid, down); x < right; ++x)
                shading.shade(x, y, up, mid, down);
        done += double(tile.width());
        if (sink)
            sink->update(0.05 + 0.95 * (from + (to - from) * (pixels > 0 ? done / pixels : 1.0)));
    }
}

} // namespace

template <class T>
void RipplesShading<T>::render(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink,
                               double from, double to) const {
    renderRipples(*this, tile, abortTester, sink, from, to);
}

template struct RipplesShading<uchar>;
template struct RipplesShading<ushort>;

} // namespace lustrane
