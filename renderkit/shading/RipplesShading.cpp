/*
 * Shades one tile of a rippled picture. For each pixel of the tile inside the output, the height
 * and its slopes give a displaced sample point, the source is read there, a reflection map and a
 * highlight are laid over the sample, and the result is written outright or blended through the
 * mask. TileShading::shade is the reference for this arithmetic. On x86, shadeEight and shadeFour
 * repeat it in groups of pixels and return the lanes they could not settle, which shadeInLanes
 * passes to shade, so a change to one of the three has to be made in all. The working pixels
 * inside TileShading are overwritten for each pixel, so one object serves one thread at a time.
 */
#include "renderkit/shading/RipplesShading.h"

#include "image/math/StableMath.h"
#include "image/simd/CpuLevel.h"
#include "image/simd/FixedMaths.h"
#include "image/simd/Lanes.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/PixelHelpers.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lustrane {

namespace {

// A NaN passes through unchanged, because both comparisons are false for it and the first argument
// is returned.
double clamp01(double v) {
    return std::min(std::max(v, 0.0), 1.0);
}

// The overload chosen by sample type picks the sampler, so shade can use one name for both depths.
void fillSampled(const Image<uchar>& source, double u, double v, Pixel<double>& p) {
    sampleBilinearToDouble(source, u, v, p);
}
void fillSampled(const Image<ushort>& source, double u, double v, Pixel<double>& p) {
    sampleBilinearOrClearDouble(source, u, v, p);
}

// Well under 2^31 (about 2.147e9), so a coordinate below it converts to int32 and the neighbour at
// +1 still fits.
constexpr double kSmallCoordinate = 1e9;

// std::floor as an integer for |u| < kSmallCoordinate, without the library's rounding.
inline std::int32_t floorToInt(double u) {
    // The conversion drops the fraction towards zero, so it is one too high for negative
    // fractions: -2.3 gives -2, which is above u and becomes -3, while 2.3 gives 2 and -2.0 gives
    // -2, both kept.
    const std::int32_t t = static_cast<std::int32_t>(u);
    return double(t) > u ? t - 1 : t;
}

// sampleBilinearMask, read straight from the rows where all four neighbours lie inside.
template <class S> S maskSample(const SingleChannelImage<S>& mask, double u, double v) {
    // Written as a negation so that a NaN, which fails both comparisons, also goes to the general
    // sampler and does not reach the integer conversion.
    if (!(std::fabs(u) < kSmallCoordinate && std::fabs(v) < kSmallCoordinate))
        return sampleBilinearMask(mask, u, v);
    // The magnitude test above must come before these conversions, since a double outside the
    // int32 range has no defined conversion.
    const std::int32_t i = floorToInt(u);
    const std::int32_t j = floorToInt(v);
    const double fu = double(i);
    const double fv = double(j);
    const Rect& b = mask.bounds();
    if (!(b.left <= i && i + 1 < b.right && b.top <= j && j + 1 < b.bottom))
        return sampleBilinearMask(mask, u, v);
    // The fractions weight the four neighbours: with fx = 0.25 and fy = 0.5 the weights are 0.375,
    // 0.375, 0.125 and 0.125. The lanes add the products in the same order as the sum below, which
    // keeps the rounding equal.
    const double fx = u - fu;
    const double fy = v - fv;
    const double s = (1.0 - fx) * (1.0 - fy) * double(mask.at(i, j)) +
                     (1.0 - fx) * fy * double(mask.at(i, j + 1)) +
                     fx * (1.0 - fy) * double(mask.at(i + 1, j)) + fx * fy * double(mask.at(i + 1, j + 1));
    // The fraction is cut off, so 253.9 counts as 253 and fails a threshold of 254. The lanes
    // compare the uncut sum, which gives the same answer for a whole threshold.
    return static_cast<S>(s);
}

// sampleBilinearSamples of a non-empty picture without alpha whose pixels hold N samples,
// with the channel loop fixed.
template <int N, class S> void sampleOpaque(const Image<S>& image, double u, double v, double* out) {
    const Rect& b = image.bounds();
    // Clamping stops just short of the far edge so that the floor lands on the last pixel. For
    // bounds 0 to 100, u = 150 becomes 99.99, i is 99 and i1 stays 99, so the edge pixel carries
    // the whole weight.
    u = std::min(std::max(u, double(b.left)), double(b.right) - 0.01);
    v = std::min(std::max(v, double(b.top)), double(b.bottom) - 0.01);
    // Clamping does not rule out large values when the bounds themselves lie far out, and a NaN
    // survives the clamping, so the range is tested after it.
    if (!(std::fabs(u) < kSmallCoordinate && std::fabs(v) < kSmallCoordinate)) {
        sampleBilinearSamples<double>(image, u, v, out);
        return;
    }
    const std::int32_t i = floorToInt(u);
    const std::int32_t j = floorToInt(v);
    const double fx = u - double(i);
    const double fy = v - double(j);
    // On the last column or row the neighbour falls back to the pixel itself, which keeps all four
    // pointers inside the picture.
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
    // The samples keep the source's scale here; shade divides them by full afterwards. The order
    // of the four products is repeated in shadeEight and shadeFour.
    for (int c = 0; c < N; ++c)
        out[c] = w00 * double(p00[c]) + w01 * double(p01[c]) + w10 * double(p10[c]) + w11 * double(p11[c]);
}

// A highlight of opacity at most `opacity` laid over colour samples c (no alpha), moving each
// by at most opacity × (|s| + |c|), leaves every output level where it was when no level
// boundary lies that close (the margin covers the rounding of the sums).
inline bool faintHighlightKeepsLevels(const double* c, const double* s, int n, double opacity, double full) {
    for (int k = 0; k < n; ++k) {
        // For full = 255 and c = 0.5 the value is 127.5, half a level from either boundary. With s
        // = 1 and an opacity of 0.001 / 255 the reach is about 0.0015, so the level stays. A
        // sample clamped to 0 or 1 lies exactly on a boundary and fails the test, which merely
        // costs the power.
        const double v = clamp01(c[k]) * full;
        const double reach = full * opacity * (std::fabs(s[k]) + std::fabs(c[k])) + 1e-6;
        const double above = v - std::floor(v);
        // The negated form also answers false for a NaN, so such a pixel takes the full
        // calculation.
        if (!(above > reach && 1.0 - above > reach))
            return false;
    }
    return true;
}

// c + m (top - c) ÷ F in int arithmetic. At 16 bits the product can pass the int range: it
// wraps as the processor's multiply does, which leaves such a level at most one off.
inline int blendLevel(int c, int top, int m, int F) {
    // Multiplying as unsigned gives the wrap a defined result, where a signed overflow would be
    // undefined. With c = 0 and top = m = F = 65535 the product wraps to -131071, the division
    // gives -2, and the caller's cast to 16 bits makes that 65534. At 8 bits the largest product
    // is 65025, so nothing wraps.
    const int product = static_cast<int>(static_cast<unsigned>(m) * static_cast<unsigned>(top - c));
    return c + product / F;
}

// Gives the format of the pixel handed to the reflection renderer, whose alpha sample shade writes
// whether or not the source has one. The format is taken by value, so the source's own stays as it
// is.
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
    // The least mask level at which a displaced point is used where it falls, without mirroring:
    // 254 when full is 255, otherwise 32767. The comparison includes the level itself.
    static constexpr int deepInside = F == 255 ? 254 : 32767;

    TileShading(const RipplesShading<S>& r, const Rect& tile);
    // One pixel of a row inside the output; the rows of heights are null unless heightRows.
    void shade(std::int32_t x, std::int32_t y, const double* up, const double* mid, const double* down);

    // These references are bound to what r points at, without a null test, so those objects must
    // be present and outlive the tile's shading. Members are initialised in the order declared
    // here and later ones are built from earlier ones: heightRows reads hb, and opaqueRgb reads
    // sourceBounds. Reordering them would read members not yet set.
    const RipplesShading<S>& r;
    const Image<S>& source;
    const SingleChannelImage<S>& mask;
    Image<S>& output;
    const SingleChannelImage<double>& heights;
    const LightSource<double>& light;
    const PixelFormat& sf;
    const PixelFormat& of;
    // The light's colour at full alpha, set once in the constructor and only read while shading.
    Pixel<double> highlight;
    // Null when no reflection is wanted or the map has no levels; both shading paths test it
    // before use.
    std::unique_ptr<ReflectionMapRenderer<double>> renderer;
    // The current pixel's source sample, in the source's format and scaled so that full is 1.
    Pixel<double> k;
    // A copy of k that has an alpha in any case, used to pass the colour through the reflection
    // renderer and back.
    Pixel<double> lit;
    // Below faintBelow the highlight's opacity, intensity × r^exponent, stays under a
    // thousandth of a level: where that moves no level the power is not worked out.
    double faintOpacity = 1e-3 / full;
    // The reflection value up to which the highlight may be skipped. At -1 the shortcut is off,
    // since no positive reflection lies at or below it.
    double faintBelow = -1.0;
    Rect sourceBounds;
    // One minus 0.98 times the refraction. A refraction of 0 gives 1 and no displacement, while 1
    // gives 0.02, so that 0.98 of the height enters the offset.
    double a;
    Rect hb;
    // The caller's heights reach a pixel past the tile: read them straight from the rows.
    bool heightRows;
    // True for a non-empty source of exactly three samples without alpha, which is what
    // sampleOpaque<3> and the lane versions require.
    bool opaqueRgb;
    // The smaller of the two colour channel counts, so the copy loops stay inside both the source
    // and the output pixel.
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
    // Only channels that both the light and the source have are copied.
    for (int c = 0; c < std::min(sf.colourChannels, light.color.format.colourChannels); ++c)
        highlight.colorSamples()[c] = light.color.colorSamples()[c];
    *highlight.alphaSample() = 1.0;
    if (r.reflect && r.map && r.map->levelCount >= 1)
        renderer = std::make_unique<ReflectionMapRenderer<double>>(
            1.0, *r.map, sf, source.bounds(), source.bounds(), r.maxHeight, heights, 1.0);
    // Solves intensity × r^exponent = faintOpacity for r, with the last factor pulling the bound
    // down a little against rounding in the power. For full = 255, intensity 1 and exponent 50
    // this gives about 0.78. A positive exponent is needed for smaller r to mean a smaller power,
    // and a zero intensity would divide by zero. Sources with alpha are left out because the level
    // test looks at colour samples alone.
    if (!sf.hasAlpha && light.exponent > 0.0 && light.intensity != 0.0)
        faintBelow = stablePow(faintOpacity / std::fabs(light.intensity), 1.0 / light.exponent) * (1.0 - 1e-6);
}

template <class S>
void TileShading<S>::shade(std::int32_t x, std::int32_t y, const double* up, const double* mid,
                           const double* down) {
    const IntPoint at{x, y};
    S* o = output.pixelPtr(x, y);
    // Height rows are indexed from the left edge of the height image, not from x = 0.
    const std::ptrdiff_t hx = x - hb.left;
    const double h = heightRows ? mid[hx] : heights.valueAt(at);
    // Still water: the source pixel is copied as it is, whatever the mask says, and outside the
    // source the output is left alone. A NaN height is not below the limit and goes on to the full
    // shading.
    if (h < 1e-6) {
        if (!sourceBounds.contains(at))
            return;
        const S* s = source.pixelPtr(x, y);
        for (int c = 0; c < copied; ++c)
            o[of.colourStart() + c] = s[sf.colourStart() + c];
        // Alpha is copied when both sides have it; otherwise the output's alpha keeps its value.
        if (sf.hasAlpha && of.hasAlpha)
            o[of.alphaIndex()] = s[sf.alphaIndex()];
        return;
    }
    // The slope is half the difference of the two neighbours, so heights of 1 and 4 on either side
    // give 1.5. This is why the heights must reach one pixel beyond the tile for the row pointers
    // to be used.
    const double sx = heightRows
                          ? (mid[hx + 1] - mid[hx - 1]) * 0.5
                          : (heights.valueAt(IntPoint{x + 1, y}) - heights.valueAt(IntPoint{x - 1, y})) * 0.5;
    const double sy = heightRows
                          ? (down[hx] - up[hx]) * 0.5
                          : (heights.valueAt(IntPoint{x, y + 1}) - heights.valueAt(IntPoint{x, y - 1})) * 0.5;
    const double q = sx * sx + sy * sy;
    double offset[2];
    // The lane versions write this offset out inline, so the helper and both of them have to
    // agree.
    refractionOffsetDouble(offset, a, h, sx, sy, q);
    DoublePoint point{double(x) + offset[0], double(y) + offset[1]};
    // A point that is neither deep inside the mask nor on the source is reflected back across the
    // source's bounds. The mask is tested first, so a point deep inside it is not mirrored even
    // when it lies off the picture; the sampler then clamps or handles it.
    if (!(int(maskSample(mask, point.x, point.y)) >= deepInside || sourceBounds.containsPoint(point)))
        point = sourceBounds.mirrorPoint(point);
    if (opaqueRgb)
        sampleOpaque<3>(source, point.x, point.y, k.samples);
    else
        fillSampled(source, point.x, point.y, k);
    // Brings all samples, alpha included, to the 0 to 1 scale that the reflection, the highlight
    // and the clamping below work in.
    for (int c = 0; c < sf.totalChannels; ++c)
        k.samples[c] /= full;

    // The renderer is given samples rounded to float, and the lanes round the same way before
    // calling it. It must run before the highlight, which is laid over the reflected colour.
    if (renderer) {
        for (int c = 0; c < sf.colourChannels; ++c)
            lit.colorSamples()[c] = double(float(k.colorSamples()[c]));
        *lit.alphaSample() = sf.hasAlpha ? double(float(*k.alphaSample())) : 1.0;
        renderer->shadeAtPosition(lit, x, y, r.reflectionCoverage);
        for (int c = 0; c < sf.colourChannels; ++c)
            k.colorSamples()[c] = lit.colorSamples()[c];
        // The alpha set to 1 for an opaque source is dropped again here, as k has no place for it.
        if (sf.hasAlpha)
            *k.alphaSample() = *lit.alphaSample();
    }
    double reflected;
    // The order of the conditions matters: reflected is read once highlightReflection has returned
    // true, and the cheap comparison with faintBelow spares the level test for bright reflections.
    // The power is worked out only if a level could move.
    if (highlightReflection(sx, sy, q, light, reflected) &&
        !(reflected <= faintBelow && faintHighlightKeepsLevels(k.colorSamples(), highlight.colorSamples(),
                                                               sf.colourChannels, faintOpacity, full)))
        layOverWithAlpha(k, highlight, light.intensity * double(stablePow(reflected, light.exponent)));

    int top[Pixel<S>::kMaxSamples];
    // Levels are cut, not rounded, so 0.5 × 255 = 127.5 becomes 127. The shortcut above measures
    // its distances from the floor for this reason.
    for (int c = 0; c < sf.colourChannels; ++c)
        top[c] = static_cast<int>(clamp01(k.colorSamples()[c]) * full);
    // The mask is read at the pixel being written, not at the displaced point tested earlier.
    const int m = int(mask.valueAt(at));
    // Without masking the output is replaced, and its alpha comes from the sample or is full for
    // an opaque source.
    if (!r.maskedOutput) {
        for (int c = 0; c < copied; ++c)
            o[of.colourStart() + c] = static_cast<S>(top[c]);
        if (of.hasAlpha)
            o[of.alphaIndex()] =
                static_cast<S>(sf.hasAlpha ? static_cast<int>(clamp01(*k.alphaSample()) * full) : F);
    } else if (sf.hasAlpha && of.hasAlpha) {
        // The new layer's alpha can be no higher than the mask at this pixel.
        const int topAlpha = std::min(m, static_cast<int>(clamp01(*k.alphaSample()) * full));
        // The old alpha is first reduced by the share the mask takes, and the new layer is
        // composited over that. With m = 128 and an old alpha of 200 at full 255, 0.498 × 200 =
        // 99.6 is cut to 99. The compositing receives the pixel with this reduced alpha, so the
        // two steps cannot be swapped.
        S& alpha = o[of.alphaIndex()];
        alpha =
            static_cast<S>(static_cast<int>(clamp01((1.0 - double(m) / full) * double(alpha) / full) * full));
        compositeOverInteger(o, of, top, topAlpha);
    } else {
        // When either side lacks alpha, the mask level itself is the blend weight and any alpha in
        // the output is untouched.
        S* c = o + of.colourStart();
        for (int ch = 0; ch < copied; ++ch)
            c[ch] = static_cast<S>(blendLevel(int(c[ch]), top[ch], m, F));
    }
}

// The reflection map over N lanes' samples, those of the lanes set in ok pixel by pixel as
// TileShading::shade lays it.
template <class S, int N>
void reflectEach(TileShading<S>& t, std::int32_t x, std::int32_t y, unsigned ok, double (&samples)[3][N]) {
    // Points into the tile's shared working pixel, which shadeAtPosition changes in place.
    double* lit = t.lit.colorSamples();
    for (int l = 0; l < N; ++l) {
        // A lane already given up is skipped here, because shade will run the renderer for that
        // pixel itself.
        if (!(ok >> l & 1))
            continue;
        for (int c = 0; c < 3; ++c)
            lit[c] = samples[c][l];
        *t.lit.alphaSample() = 1.0;
        // The samples must arrive rounded to float, which reflectLanes and reflectFour do before
        // this call.
        t.renderer->shadeAtPosition(t.lit, x + l, y, t.r.reflectionCoverage);
        for (int c = 0; c < 3; ++c)
            samples[c][l] = lit[c];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Tested in shadeInLanes. Where it is not defined the preprocessor takes it as 0 and the plain
// loop shades the whole row.
#define LUSTRANE_RIPPLE_LANES 1
// The lanes below run the plain code's operations in the same order; AVX-512 brings fused
// multiply-adds, which the compiler must not form from them. GCC 12's AVX-512 headers start
// some intrinsics from a self-initialised "undefined" vector, which its own uninitialised-use
// warnings then report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#define LUSTRANE_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
#else
#pragma STDC FP_CONTRACT OFF
#define LUSTRANE_AVX512 __attribute__((target("avx512f")))
#endif

namespace lanes {

using Mask = __mmask8;

LUSTRANE_AVX512 inline __m512d all(double v) {
    return _mm512_set1_pd(v);
}
// Clears the sign bit, the one bit set in -0.0. It goes through integer operations because the
// floating-point and-not needs an extension beyond avx512f.
LUSTRANE_AVX512 inline __m512d absolute(__m512d v) {
    return _mm512_castsi512_pd(_mm512_andnot_si512(_mm512_castpd_si512(all(-0.0)), _mm512_castpd_si512(v)));
}
// An ordered comparison, false where either side is NaN, so that such lanes drop out of the set
// being shaded.
LUSTRANE_AVX512 inline Mask less(__m512d a, __m512d b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
}
LUSTRANE_AVX512 inline Mask lessOrEqual(__m512d a, __m512d b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
}
// std::max(v, low), then std::min(that, high), as the library forms them.
LUSTRANE_AVX512 inline __m512d clamped(__m512d v, __m512d low, __m512d high) {
    // A NaN lane fails both comparisons and passes through, as it does with the library functions.
    v = _mm512_mask_blend_pd(less(v, low), v, low);
    return _mm512_mask_blend_pd(less(high, v), v, high);
}
// floorToInt's value, as a double, for |v| < kSmallCoordinate.
LUSTRANE_AVX512 inline __m512d floorOf(__m512d v) {
    // Lanes outside the int32 range come out meaningless here; the callers have already removed
    // them from ok.
    const __m512d t = _mm512_cvtepi32_pd(_mm512_cvttpd_epi32(v));
    return _mm512_mask_sub_pd(t, less(v, t), t, all(1.0));
}
// Eight lanes' reads of 8 bytes from an image's pixels, addressed by byte offsets from its
// first pixel: for images whose pixels span under 2^31 bytes (see fits), read only where all
// 8 bytes lie inside that span.
template <class S> struct Pixels {
    explicit Pixels(const Image<S>& image)
        : base(image.data()), rowBytes(image.buffer.rowBytes),
          pixelBytes(double(image.pixelStride) * sizeof(S)), top(image.bounds().top),
          left(image.bounds().left), span(spanOf(image)) {}

    // Bytes from the first pixel to the end of the last row's pixels, without that row's padding.
    // A picture of 100 by 50 pixels of 3 bytes with 304 bytes a row spans 49 × 304 + 300 = 15196.
    static double spanOf(const Image<S>& image) {
        return image.bounds().isEmpty() ? 0.0
                                        : double(image.height() - 1) * image.buffer.rowBytes +
                                              double(image.width()) * double(image.pixelStride) * sizeof(S);
    }
    // The limit lies just under 2^31, so that any offset within the span fits the signed 32-bit
    // indices of the gather.
    static bool fits(const Image<S>& image) { return spanOf(image) < 2147483000.0; }

    // The offset of the pixel (i, j), whole numbers as doubles.
    LUSTRANE_AVX512 __m512d offset(__m512d i, __m512d j) const {
        // With 304 bytes a row, 3 bytes a pixel and bounds starting at 0, pixel (10, 2) lies at
        // 608 + 30 = 638. Whole numbers of this size are exact in a double.
        return _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(j, all(top)), all(rowBytes)),
                             _mm512_mul_pd(_mm512_sub_pd(i, all(left)), all(pixelBytes)));
    }
    LUSTRANE_AVX512 Mask inside(__m512d offset) const {
        // Tests the upper end alone, so callers must have kept i and j from falling below left and
        // top. In a span of 15196 bytes the last 3-byte pixel, at 15193, is refused because its
        // read would end at 15201; shade takes such pixels.
        return lessOrEqual(_mm512_add_pd(offset, all(8.0)), all(span));
    }
    LUSTRANE_AVX512 __m512i gather(__m512d offset, Mask lanes) const {
        // Lanes not in the mask are not read from memory and come back as zero. The scale is 1
        // because the offsets are in bytes.
        return _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), lanes, _mm512_cvttpd_epi32(offset), base,
                                           1);
    }
    // Sample n of each lane's read.
    LUSTRANE_AVX512 static __m512d sample(__m512i read, int n) {
        // The samples lie in memory order from the low bits up, so sample 1 of the bytes 10, 20,
        // 30 is found by shifting 8 bits and keeping the low 8, giving 20. One read holds eight
        // 8-bit or four 16-bit samples.
        constexpr unsigned bits = 8 * sizeof(S);
        const __m512i v = _mm512_and_si512(_mm512_srli_epi64(read, unsigned(n) * bits),
                                           _mm512_set1_epi64((std::int64_t(1) << bits) - 1));
        // A sample is below 2^16, so narrowing to 32 bits loses nothing, and avx512f can convert
        // those directly to doubles.
        return _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(v));
    }

    const void* base;
    double rowBytes;
    double pixelBytes;
    double top;
    double left;
    double span;
};

// The destination must be aligned to 32 bytes. Fractions are cut off, like the cast in shade.
LUSTRANE_AVX512 inline void storeIntegers(std::int32_t* to, __m512d whole) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to), _mm512_cvttpd_epi32(whole));
}

namespace wide {
using L = simd::Avx512Lanes;
// The lane maths is included with L and this attribute set for eight lanes, and again below for
// four. Separate namespaces keep the two fixedLog functions apart.
#define LUSTRANE_LANES LUSTRANE_AVX512
#include "image/simd/FixedMathsLanes.inc"
#undef LUSTRANE_LANES
} // namespace wide

// e^y for |y| <= 700, within a few units in the last place: a Taylor series of the remainder
// after whole powers of two (ln x is the wave rows' own, fixedLog).
LUSTRANE_AVX512 inline __m512d expOf(__m512d y) {
    // y is split into k × ln 2 + r with k the nearest whole number, and ln 2 is subtracted in two
    // parts to keep the low digits of r. For y = 10, k is 14 and r about 0.296; e^r is about
    // 1.3444, and times 2^14 that gives about 22026.
    const __m512d k = _mm512_roundscale_pd(_mm512_mul_pd(y, all(1.44269504088896338700e+00)),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d r = _mm512_sub_pd(_mm512_sub_pd(y, _mm512_mul_pd(k, all(6.93147180369123816490e-01))),
                                    _mm512_mul_pd(k, all(1.90821492927058770002e-10)));
    double factorial = 6227020800.0; // 13!
    __m512d p = all(1.0 / factorial);
    // Evaluates the series from its highest term down. Dividing 13! by n gives (n - 1)! each time,
    // so the last pass adds 1 / 0! = 1.
    for (int n = 13; n >= 1; --n) {
        factorial /= n;
        p = _mm512_add_pd(all(1.0 / factorial), _mm512_mul_pd(r, p));
    }
    // Builds 2^k by placing k + 1023 in the exponent bits. For |y| up to 700, k lies within ±1010,
    // so the field runs from 13 to 2033 and stays in the range of normal numbers.
    const __m512i twoToK = _mm512_slli_epi64(
        _mm512_add_epi64(_mm512_cvtepi32_epi64(_mm512_cvttpd_epi32(k)), _mm512_set1_epi64(1023)), 52);
    return _mm512_mul_pd(p, _mm512_castsi512_pd(twoToK));
}

} // namespace lanes

// The reflection map over the lanes' samples k, pixel by pixel as TileShading::shade lays it.
template <class S>
LUSTRANE_AVX512 void reflectLanes(TileShading<S>& t, std::int32_t x, std::int32_t y, lanes::Mask ok,
                                  __m512d k[3]) {
    // The map works on the samples rounded to floats, rounded here in the lanes.
    alignas(64) double samples[3][8];
    for (int c = 0; c < 3; ++c)
        _mm512_store_pd(samples[c], _mm512_cvtps_pd(_mm512_cvtpd_ps(k[c])));
    // Lanes outside ok come back merely rounded to float, which does not matter because their
    // pixels are not written from here.
    reflectEach(t, x, y, ok, samples);
    for (int c = 0; c < 3; ++c)
        k[c] = _mm512_load_pd(samples[c]);
}

// The lanes' power may differ from the library's pow by this much of itself (far more than
// the few units in the last place the two can differ by).
constexpr double kPowerTolerance = 1e-9;

// Eight pixels of an opaque three-channel picture from x on, shaded as TileShading::shade
// shades them, with the same operations in the same order, except that the highlight's power
// comes from the lanes' own log and exp: a pixel whose levels that could move is left to the
// plain code, like still water, sample points to be mirrored and masks read past their edge.
// The reflection map, where there is one, shades each lane's pixel in turn.
// Returns the lanes left.
template <class S>
LUSTRANE_AVX512 unsigned shadeEight(TileShading<S>& t, std::int32_t x, std::int32_t y, const double* up,
                                    const double* mid, const double* down) {
    using namespace lanes;
    constexpr double full = TileShading<S>::full;
    const std::ptrdiff_t hx = x - t.hb.left;
    // The three loads around hx touch heights from x - 1 to x + 8. heightRows guarantees these, as
    // long as the eight pixels lie inside the tile.
    const __m512d h = _mm512_loadu_pd(mid + hx);
    // Still water and NaN heights both fail this comparison and are left to shade.
    Mask ok = _mm512_cmp_pd_mask(h, all(1e-6), _CMP_GE_OQ);
    const __m512d sx =
        _mm512_mul_pd(_mm512_sub_pd(_mm512_loadu_pd(mid + hx + 1), _mm512_loadu_pd(mid + hx - 1)), all(0.5));
    const __m512d sy =
        _mm512_mul_pd(_mm512_sub_pd(_mm512_loadu_pd(down + hx), _mm512_loadu_pd(up + hx)), all(0.5));
    const __m512d q = _mm512_add_pd(_mm512_mul_pd(sx, sx), _mm512_mul_pd(sy, sy));
    // The refraction offset per unit of slope. With a = 0.51, h = 10, sx = 1 and sy = 0, q is 1
    // and f = 0.49 × 10 / 1.51, about 3.25, so the sample point moves that many pixels to the
    // right.
    const __m512d f =
        _mm512_div_pd(_mm512_mul_pd(all(1.0 - t.a), h), _mm512_add_pd(all(1.0), _mm512_mul_pd(all(t.a), q)));
    const __m512d columns =
        _mm512_cvtepi32_pd(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    __m512d u = _mm512_add_pd(columns, _mm512_mul_pd(sx, f));
    __m512d v = _mm512_add_pd(all(double(y)), _mm512_mul_pd(sy, f));

    // Deep inside the mask, or on the picture: else the point is mirrored, by the plain code.
    const __m512d far = all(kSmallCoordinate);
    // Must come before floorOf, whose 32-bit conversion holds only within this range.
    ok &= less(absolute(u), far) & less(absolute(v), far);
    {
        const Rect& b = t.mask.bounds();
        const __m512d fu = floorOf(u), fv = floorOf(v);
        // Requires the point's pixel and its right and lower neighbours to lie inside the mask,
        // the same condition under which maskSample reads the rows directly.
        ok &= lessOrEqual(all(b.left), fu) & less(_mm512_add_pd(fu, all(1.0)), all(b.right)) &
              lessOrEqual(all(b.top), fv) & less(_mm512_add_pd(fv, all(1.0)), all(b.bottom));
        // Each row's two neighbours in one read.
        const Pixels<S> at(t.mask);
        // The row below has the larger offset, so testing that one for room covers both reads. The
        // test has to enter ok before the gathers, which use ok to decide what memory is touched.
        const __m512d here = at.offset(fu, fv);
        const __m512d below = _mm512_add_pd(here, all(at.rowBytes));
        ok &= at.inside(below);
        const __m512i row = at.gather(here, ok), under = at.gather(below, ok);
        const __m512d m[4] = {Pixels<S>::sample(row, 0), Pixels<S>::sample(under, 0),
                              Pixels<S>::sample(row, 1), Pixels<S>::sample(under, 1)};
        // The weights and the order of the four products follow maskSample, so the sum rounds in
        // the same way.
        const __m512d fx = _mm512_sub_pd(u, fu), fy = _mm512_sub_pd(v, fv);
        const __m512d gx = _mm512_sub_pd(all(1.0), fx), gy = _mm512_sub_pd(all(1.0), fy);
        __m512d s = _mm512_mul_pd(_mm512_mul_pd(gx, gy), m[0]);
        s = _mm512_add_pd(s, _mm512_mul_pd(_mm512_mul_pd(gx, fy), m[1]));
        s = _mm512_add_pd(s, _mm512_mul_pd(_mm512_mul_pd(fx, gy), m[2]));
        s = _mm512_add_pd(s, _mm512_mul_pd(_mm512_mul_pd(fx, fy), m[3]));
        const Rect& p = t.sourceBounds;
        // Stops one pixel short of the right and bottom edges. A point beyond that is still taken
        // if the mask is deep there, and is otherwise left for shade to decide.
        const Mask on = lessOrEqual(all(p.left), u) & lessOrEqual(u, all(double(p.right) - 1.0)) &
                        lessOrEqual(all(p.top), v) & lessOrEqual(v, all(double(p.bottom) - 1.0));
        ok &= _mm512_cmp_pd_mask(s, all(TileShading<S>::deepInside), _CMP_GE_OQ) | on;
    }

    // sampleOpaque<3>.
    const Rect& b = t.sourceBounds;
    // The same clamping as in sampleOpaque, after which no index falls below the source's left or
    // top.
    u = clamped(u, all(b.left), all(double(b.right) - 0.01));
    v = clamped(v, all(b.top), all(double(b.bottom) - 0.01));
    ok &= less(absolute(u), far) & less(absolute(v), far);
    const __m512d fi = floorOf(u), fj = floorOf(v);
    const __m512d fx = _mm512_sub_pd(u, fi), fy = _mm512_sub_pd(v, fj);
    // The neighbour's index, or the pixel's own on the last column; the next line does the same
    // for rows.
    const __m512d fi1 = _mm512_mask_add_pd(fi, less(_mm512_add_pd(fi, all(1.0)), all(b.right)), fi, all(1.0));
    const __m512d fj1 =
        _mm512_mask_add_pd(fj, less(_mm512_add_pd(fj, all(1.0)), all(b.bottom)), fj, all(1.0));
    const Pixels<S> at(t.source);
    const __m512d o00 = at.offset(fi, fj);
    // Zero on the last column, so the right-hand corners then repeat the left-hand ones.
    const __m512d across = _mm512_mul_pd(_mm512_sub_pd(fi1, fi), all(at.pixelBytes));
    const __m512d o01 = _mm512_add_pd(o00, _mm512_mul_pd(_mm512_sub_pd(fj1, fj), all(at.rowBytes)));
    const __m512d o11 = _mm512_add_pd(o01, across);
    // The lower right corner has the largest offset of the four, so one test covers all the reads.
    ok &= at.inside(o11);
    const __m512i corner[4] = {at.gather(o00, ok), at.gather(o01, ok),
                               at.gather(_mm512_add_pd(o00, across), ok), at.gather(o11, ok)};
    const __m512d gx = _mm512_sub_pd(all(1.0), fx), gy = _mm512_sub_pd(all(1.0), fy);
    // Weights and corners share the order upper left, lower left, upper right, lower right, which
    // is also the order of the sum in sampleOpaque.
    const __m512d w[4] = {_mm512_mul_pd(gx, gy), _mm512_mul_pd(gx, fy), _mm512_mul_pd(fx, gy),
                          _mm512_mul_pd(fx, fy)};
    __m512d k[3];
    for (int c = 0; c < 3; ++c) {
        __m512d sum = _mm512_mul_pd(w[0], Pixels<S>::sample(corner[0], c));
        for (int n = 1; n < 4; ++n)
            sum = _mm512_add_pd(sum, _mm512_mul_pd(w[n], Pixels<S>::sample(corner[n], c)));
        // Divides as shade does; multiplying by a reciprocal could round differently and move a
        // level.
        k[c] = _mm512_div_pd(sum, all(full));
    }
    if (t.renderer)
        reflectLanes(t, x, y, ok, k);

    // The highlight, where the light's reflection reaches the viewer.
    const LightSource<double>& light = t.light;
    // The slopes describe a surface direction of (-sx, -sy, 1), and the light is mirrored about
    // it. On flat water reach equals lightVector[2] and so does r.
    const __m512d negativeSx = _mm512_sub_pd(_mm512_setzero_pd(), sx);
    const __m512d reach = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(negativeSx, all(light.lightVector[0])),
                                                      _mm512_mul_pd(sy, all(light.lightVector[1]))),
                                        all(light.lightVector[2]));
    Mask hit = _mm512_cmp_pd_mask(reach, _mm512_setzero_pd(), _CMP_GT_OQ);
    const __m512d r = _mm512_sub_pd(_mm512_div_pd(_mm512_mul_pd(all(2.0), reach), _mm512_add_pd(q, all(1.0))),
                                    all(light.lightVector[2]));
    // Lanes already refused are taken out of hit, so that they alone do not start the costly part
    // below.
    hit &= _mm512_cmp_pd_mask(r, _mm512_setzero_pd(), _CMP_GT_OQ) & ok;
    if (hit) {
        // Normal r only, and powers the exp reaches; below e^-700 the power is as good as 0.
        ok &= ~hit | (_mm512_cmp_pd_mask(r, all(DBL_MIN), _CMP_GE_OQ) & lessOrEqual(r, all(DBL_MAX)));
        // The power is formed as e^(exponent × ln r), which is why r had to be a normal positive
        // number.
        const __m512d power = _mm512_mul_pd(all(light.exponent), wide::fixedLog(r));
        // Throughout this block ~hit keeps lanes without a highlight in ok, since the tests on r
        // and its power say nothing about them.
        ok &= ~hit | lessOrEqual(power, all(700.0));
        // e^-700 is about 1e-304, below the 1e-300 share of the intensity allowed in slack, so
        // taking it as zero stays within the range tested afterwards.
        const Mask gone = less(power, all(-700.0));
        const __m512d p = _mm512_maskz_mov_pd(Mask(~gone), expOf(_mm512_min_pd(power, all(700.0))));
        const __m512d opacity = _mm512_mul_pd(all(light.intensity), p);
        // How far the library's opacity may lie from this one.
        const __m512d slack = _mm512_add_pd(_mm512_mul_pd(absolute(opacity), all(kPowerTolerance)),
                                            all(std::fabs(light.intensity) * 1e-300));
        // The level rises or falls with the opacity however the sums round: where it is the same
        // at both ends of the library opacity's range, it is the library's level.
        const __m512d lowest = _mm512_sub_pd(opacity, slack), highest = _mm512_add_pd(opacity, slack);
        const double* s = t.highlight.colorSamples();
        // The output level for a colour value: clamped to 0 to 1, scaled and cut, in the same way
        // as the final store.
        const auto level = [&](__m512d lit) {
            return _mm512_roundscale_pd(_mm512_mul_pd(clamped(lit, _mm512_setzero_pd(), all(1.0)), all(full)),
                                        _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        };
        for (int c = 0; c < 3; ++c) {
            // Moves the sample towards the highlight by the opacity. With k = 0.5, s = 1 and an
            // opacity of 0.1 the result is 0.55, or 140.25 at full 255. A change of about 1e-10 in
            // the opacity leaves level 140 at both ends, so the lane is settled.
            const __m512d towards = _mm512_sub_pd(all(s[c]), k[c]);
            const __m512d lit = _mm512_add_pd(k[c], _mm512_mul_pd(towards, opacity));
            const Mask settled =
                _mm512_cmp_pd_mask(level(_mm512_add_pd(k[c], _mm512_mul_pd(towards, lowest))),
                                   level(_mm512_add_pd(k[c], _mm512_mul_pd(towards, highest))), _CMP_EQ_OQ);
            ok &= ~hit | settled;
            // Lanes without a highlight keep their colour exactly.
            k[c] = _mm512_mask_blend_pd(hit, k[c], lit);
        }
    }

    alignas(32) std::int32_t top[3][8];
    for (int c = 0; c < 3; ++c)
        storeIntegers(top[c], _mm512_mul_pd(clamped(k[c], _mm512_setzero_pd(), all(1.0)), all(full)));
    const PixelFormat& of = t.of;
    // Pixels are written one at a time, and a refused lane is passed over entirely. With masked
    // output the pixel is both read and written, so writing it here as well as in shade would
    // blend it twice.
    for (int l = 0; l < 8; ++l) {
        if (!(ok >> l & 1))
            continue;
        S* o = t.output.pixelPtr(x + l, y);
        if (!t.r.maskedOutput) {
            for (int c = 0; c < t.copied; ++c)
                o[of.colourStart() + c] = static_cast<S>(top[c][l]);
            // The source has no alpha on this path, so the output's becomes full, as in shade.
            if (of.hasAlpha)
                o[of.alphaIndex()] = S(TileShading<S>::F);
        } else {
            // An opaque source rules out shade's compositing branch, leaving the plain blend by
            // mask level.
            const int m = int(t.mask.valueAt(IntPoint{x + l, y}));
            S* c = o + of.colourStart();
            for (int ch = 0; ch < t.copied; ++ch)
                c[ch] = static_cast<S>(blendLevel(int(c[ch]), top[ch][l], m, TileShading<S>::F));
        }
    }
    // Bit l is set where pixel x + l is still to be shaded, so 0 means that all eight were
    // written.
    return unsigned(~ok) & 0xffu;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef LUSTRANE_AVX512

// shadeEight's operations four lanes wide, for processors with AVX2 but not AVX-512: the
// comparisons are lane masks of all ones, and AVX2 has no fused multiply-adds to keep out.
#define LUSTRANE_AVX2 __attribute__((target("avx2")))

namespace four {
using D = __m256d;

namespace fixed {
using L = simd::Avx2Lanes;
// The second inclusion of the lane maths, now with the four-lane type and the AVX2 attribute.
#define LUSTRANE_LANES LUSTRANE_AVX2
#include "image/simd/FixedMathsLanes.inc"
#undef LUSTRANE_LANES
} // namespace fixed

LUSTRANE_AVX2 inline D all(double v) {
    return _mm256_set1_pd(v);
}
LUSTRANE_AVX2 inline D both(D a, D b) {
    return _mm256_and_pd(a, b);
}
LUSTRANE_AVX2 inline D either(D a, D b) {
    return _mm256_or_pd(a, b);
}
// ~hit | m: the lanes not hit, and those hit where m holds.
LUSTRANE_AVX2 inline D unlessHit(D hit, D m) {
    return _mm256_or_pd(_mm256_andnot_pd(hit, _mm256_castsi256_pd(_mm256_set1_epi64x(-1))), m);
}
LUSTRANE_AVX2 inline D absolute(D v) {
    return _mm256_andnot_pd(all(-0.0), v);
}
LUSTRANE_AVX2 inline D less(D a, D b) {
    return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}
LUSTRANE_AVX2 inline D lessOrEqual(D a, D b) {
    return _mm256_cmp_pd(a, b, _CMP_LE_OQ);
}
// The blends choose by the sign bit of each mask lane, which a comparison result sets or clears
// along with all its other bits.
LUSTRANE_AVX2 inline D clamped(D v, D low, D high) {
    v = _mm256_blendv_pd(v, low, less(v, low));
    return _mm256_blendv_pd(v, high, less(high, v));
}
LUSTRANE_AVX2 inline D floorOf(D v) {
    const D t = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v));
    // Masking the bits of 1.0 with a comparison result leaves either 1.0 or 0.0, so a single
    // subtraction serves all lanes.
    return _mm256_sub_pd(t, both(less(v, t), all(1.0)));
}
// v + 1 where m holds, else v.
LUSTRANE_AVX2 inline D plusOneWhere(D v, D m) {
    return _mm256_add_pd(v, both(m, all(1.0)));
}

// lanes::Pixels four lanes wide.
template <class S> struct Pixels {
    explicit Pixels(const Image<S>& image)
        : base(static_cast<const long long*>(static_cast<const void*>(image.data()))),
          rowBytes(image.buffer.rowBytes), pixelBytes(double(image.pixelStride) * sizeof(S)),
          top(image.bounds().top), left(image.bounds().left), span(lanes::Pixels<S>::spanOf(image)) {}

    // Yields the same byte offsets as the eight-lane version and relies on the same span limit.
    LUSTRANE_AVX2 D offset(D i, D j) const {
        return _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(j, all(top)), all(rowBytes)),
                             _mm256_mul_pd(_mm256_sub_pd(i, all(left)), all(pixelBytes)));
    }
    LUSTRANE_AVX2 D inside(D offset) const { return lessOrEqual(_mm256_add_pd(offset, all(8.0)), all(span)); }
    // The gather looks at the top bit of each lane of the mask, so comparison results can be
    // passed straight in; lanes switched off are not read and give zero.
    LUSTRANE_AVX2 __m256i gather(D offset, D lanes) const {
        return _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), base, _mm256_cvttpd_epi32(offset),
                                           _mm256_castpd_si256(lanes), 1);
    }
    // Sample n of each lane's read: below 2¹⁶, made a double through the bits of 2⁵².
    LUSTRANE_AVX2 static D sample(__m256i read, int n) {
        constexpr unsigned bits = 8 * sizeof(S);
        const __m256i v = _mm256_and_si256(_mm256_srli_epi64(read, int(unsigned(n) * bits)),
                                           _mm256_set1_epi64x((std::int64_t(1) << bits) - 1));
        // At 2^52 the lowest bit of a double is worth exactly 1, so placing v in the low bits
        // makes 2^52 + v and the subtraction leaves v: a sample of 200 gives 200.0.
        return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, _mm256_castpd_si256(all(0x1p52)))),
                             all(0x1p52));
    }

    const long long* base;
    double rowBytes;
    double pixelBytes;
    double top;
    double left;
    double span;
};

// The output level of a lit sample.
LUSTRANE_AVX2 inline D levelOf(D lit, double full) {
    // Cuts the fraction like the conversion that stores the levels, so equal results here mean
    // equal stored levels.
    return _mm256_round_pd(_mm256_mul_pd(clamped(lit, _mm256_setzero_pd(), all(1.0)), all(full)),
                           _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// lanes::expOf four lanes wide.
LUSTRANE_AVX2 inline D expOf(D y) {
    const D k = _mm256_round_pd(_mm256_mul_pd(y, all(1.44269504088896338700e+00)),
                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const D r = _mm256_sub_pd(_mm256_sub_pd(y, _mm256_mul_pd(k, all(6.93147180369123816490e-01))),
                              _mm256_mul_pd(k, all(1.90821492927058770002e-10)));
    double factorial = 6227020800.0; // 13!
    D p = all(1.0 / factorial);
    for (int n = 13; n >= 1; --n) {
        factorial /= n;
        p = _mm256_add_pd(all(1.0 / factorial), _mm256_mul_pd(r, p));
    }
    const __m256i twoToK = _mm256_slli_epi64(
        _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(k)), _mm256_set1_epi64x(1023)), 52);
    return _mm256_mul_pd(p, _mm256_castsi256_pd(twoToK));
}

} // namespace four

// Rounds the samples to float in the lanes and has reflectEach run the renderer for the lanes
// whose bit is set in ok, then loads the results back. Here ok is a bit set, not a lane mask.
template <class S>
LUSTRANE_AVX2 void reflectFour(TileShading<S>& t, std::int32_t x, std::int32_t y, int ok, __m256d k[3]) {
    alignas(32) double samples[3][4];
    for (int c = 0; c < 3; ++c)
        _mm256_store_pd(samples[c], _mm256_cvtps_pd(_mm256_cvtpd_ps(k[c])));
    reflectEach(t, x, y, unsigned(ok), samples);
    for (int c = 0; c < 3; ++c)
        k[c] = _mm256_load_pd(samples[c]);
}

// shadeEight four pixels at a time, with the same operations in the same order.
template <class S>
LUSTRANE_AVX2 unsigned shadeFour(TileShading<S>& t, std::int32_t x, std::int32_t y, const double* up,
                                 const double* mid, const double* down) {
    using namespace four;
    constexpr double full = TileShading<S>::full;
    const std::ptrdiff_t hx = x - t.hb.left;
    const D h = _mm256_loadu_pd(mid + hx);
    // ok is a vector mask from here on and is turned into bits where single pixels are picked out.
    D ok = _mm256_cmp_pd(h, all(1e-6), _CMP_GE_OQ);
    const D sx =
        _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(mid + hx + 1), _mm256_loadu_pd(mid + hx - 1)), all(0.5));
    const D sy = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(down + hx), _mm256_loadu_pd(up + hx)), all(0.5));
    const D q = _mm256_add_pd(_mm256_mul_pd(sx, sx), _mm256_mul_pd(sy, sy));
    const D f =
        _mm256_div_pd(_mm256_mul_pd(all(1.0 - t.a), h), _mm256_add_pd(all(1.0), _mm256_mul_pd(all(t.a), q)));
    const D columns = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
    D u = _mm256_add_pd(columns, _mm256_mul_pd(sx, f));
    D v = _mm256_add_pd(all(double(y)), _mm256_mul_pd(sy, f));

    const D far = all(kSmallCoordinate);
    // As in the wider version, this precedes the conversions to int32, and each later narrowing of
    // ok precedes the gathers that depend on it.
    ok = both(ok, both(less(absolute(u), far), less(absolute(v), far)));
    {
        const Rect& b = t.mask.bounds();
        const D fu = floorOf(u), fv = floorOf(v);
        ok = both(ok,
                  both(both(lessOrEqual(all(b.left), fu), less(_mm256_add_pd(fu, all(1.0)), all(b.right))),
                       both(lessOrEqual(all(b.top), fv), less(_mm256_add_pd(fv, all(1.0)), all(b.bottom)))));
        const Pixels<S> at(t.mask);
        const D here = at.offset(fu, fv);
        const D below = _mm256_add_pd(here, all(at.rowBytes));
        // Keeps the gathers below from reading past the end of the mask's pixels.
        ok = both(ok, at.inside(below));
        const __m256i row = at.gather(here, ok), under = at.gather(below, ok);
        const D m[4] = {Pixels<S>::sample(row, 0), Pixels<S>::sample(under, 0), Pixels<S>::sample(row, 1),
                        Pixels<S>::sample(under, 1)};
        const D fx = _mm256_sub_pd(u, fu), fy = _mm256_sub_pd(v, fv);
        const D gx = _mm256_sub_pd(all(1.0), fx), gy = _mm256_sub_pd(all(1.0), fy);
        D s = _mm256_mul_pd(_mm256_mul_pd(gx, gy), m[0]);
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_mul_pd(gx, fy), m[1]));
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_mul_pd(fx, gy), m[2]));
        s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_mul_pd(fx, fy), m[3]));
        const Rect& p = t.sourceBounds;
        const D on = both(both(lessOrEqual(all(p.left), u), lessOrEqual(u, all(double(p.right) - 1.0))),
                          both(lessOrEqual(all(p.top), v), lessOrEqual(v, all(double(p.bottom) - 1.0))));
        ok = both(ok, either(_mm256_cmp_pd(s, all(TileShading<S>::deepInside), _CMP_GE_OQ), on));
    }

    // sampleOpaque<3>.
    const Rect& b = t.sourceBounds;
    // The clamped point can differ from the one tested against the mask, so its range is checked
    // again before it is converted.
    u = clamped(u, all(b.left), all(double(b.right) - 0.01));
    v = clamped(v, all(b.top), all(double(b.bottom) - 0.01));
    ok = both(ok, both(less(absolute(u), far), less(absolute(v), far)));
    const D fi = floorOf(u), fj = floorOf(v);
    const D fx = _mm256_sub_pd(u, fi), fy = _mm256_sub_pd(v, fj);
    const D fi1 = plusOneWhere(fi, less(_mm256_add_pd(fi, all(1.0)), all(b.right)));
    const D fj1 = plusOneWhere(fj, less(_mm256_add_pd(fj, all(1.0)), all(b.bottom)));
    const Pixels<S> at(t.source);
    const D o00 = at.offset(fi, fj);
    const D across = _mm256_mul_pd(_mm256_sub_pd(fi1, fi), all(at.pixelBytes));
    const D o01 = _mm256_add_pd(o00, _mm256_mul_pd(_mm256_sub_pd(fj1, fj), all(at.rowBytes)));
    const D o11 = _mm256_add_pd(o01, across);
    // Covers all four corners, because no other corner has a larger offset.
    ok = both(ok, at.inside(o11));
    const __m256i corner[4] = {at.gather(o00, ok), at.gather(o01, ok),
                               at.gather(_mm256_add_pd(o00, across), ok), at.gather(o11, ok)};
    const D gx = _mm256_sub_pd(all(1.0), fx), gy = _mm256_sub_pd(all(1.0), fy);
    const D w[4] = {_mm256_mul_pd(gx, gy), _mm256_mul_pd(gx, fy), _mm256_mul_pd(fx, gy),
                    _mm256_mul_pd(fx, fy)};
    D k[3];
    for (int c = 0; c < 3; ++c) {
        D sum = _mm256_mul_pd(w[0], Pixels<S>::sample(corner[0], c));
        for (int n = 1; n < 4; ++n)
            sum = _mm256_add_pd(sum, _mm256_mul_pd(w[n], Pixels<S>::sample(corner[n], c)));
        k[c] = _mm256_div_pd(sum, all(full));
    }
    // The lane mask becomes bits, with lane 0 in bit 0, as reflectEach expects.
    if (t.renderer)
        reflectFour(t, x, y, _mm256_movemask_pd(ok), k);

    // The highlight, where the light's reflection reaches the viewer.
    const LightSource<double>& light = t.light;
    const D negativeSx = _mm256_sub_pd(_mm256_setzero_pd(), sx);
    const D reach = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(negativeSx, all(light.lightVector[0])),
                                                _mm256_mul_pd(sy, all(light.lightVector[1]))),
                                  all(light.lightVector[2]));
    D hit = _mm256_cmp_pd(reach, _mm256_setzero_pd(), _CMP_GT_OQ);
    const D r = _mm256_sub_pd(_mm256_div_pd(_mm256_mul_pd(all(2.0), reach), _mm256_add_pd(q, all(1.0))),
                              all(light.lightVector[2]));
    hit = both(hit, both(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_GT_OQ), ok));
    // Skips the logarithm, exponential and level tests when no lane has a highlight.
    if (_mm256_movemask_pd(hit)) {
        ok = both(ok, unlessHit(hit, both(_mm256_cmp_pd(r, all(DBL_MIN), _CMP_GE_OQ),
                                          lessOrEqual(r, all(DBL_MAX)))));
        const D power = _mm256_mul_pd(all(light.exponent), fixed::fixedLog(r));
        ok = both(ok, unlessHit(hit, lessOrEqual(power, all(700.0))));
        const D gone = less(power, all(-700.0));
        // Capping the power keeps expOf within its range at the top; at the bottom its results are
        // overwritten with zero where gone is set.
        const D p = _mm256_andnot_pd(gone, expOf(_mm256_min_pd(power, all(700.0))));
        const D opacity = _mm256_mul_pd(all(light.intensity), p);
        const D slack = _mm256_add_pd(_mm256_mul_pd(absolute(opacity), all(kPowerTolerance)),
                                      all(std::fabs(light.intensity) * 1e-300));
        const D lowest = _mm256_sub_pd(opacity, slack), highest = _mm256_add_pd(opacity, slack);
        const double* s = t.highlight.colorSamples();
        for (int c = 0; c < 3; ++c) {
            const D towards = _mm256_sub_pd(all(s[c]), k[c]);
            const D lit = _mm256_add_pd(k[c], _mm256_mul_pd(towards, opacity));
            // Compares the levels at the two ends of the possible opacity; a lane where they
            // differ goes back to shade, which uses the library's power.
            const D settled = _mm256_cmp_pd(
                levelOf(_mm256_add_pd(k[c], _mm256_mul_pd(towards, lowest)), full),
                levelOf(_mm256_add_pd(k[c], _mm256_mul_pd(towards, highest)), full), _CMP_EQ_OQ);
            ok = both(ok, unlessHit(hit, settled));
            k[c] = _mm256_blendv_pd(k[c], lit, hit);
        }
    }

    // The aligned store below needs 16-byte rows.
    alignas(16) std::int32_t top[3][4];
    for (int c = 0; c < 3; ++c)
        _mm_store_si128(
            reinterpret_cast<__m128i*>(top[c]),
            _mm256_cvttpd_epi32(_mm256_mul_pd(clamped(k[c], _mm256_setzero_pd(), all(1.0)), all(full))));
    const int done = _mm256_movemask_pd(ok);
    const PixelFormat& of = t.of;
    // Refused lanes must stay unwritten here too, because shade blends into what the output still
    // holds.
    for (int l = 0; l < 4; ++l) {
        if (!(done >> l & 1))
            continue;
        S* o = t.output.pixelPtr(x + l, y);
        if (!t.r.maskedOutput) {
            for (int c = 0; c < t.copied; ++c)
                o[of.colourStart() + c] = static_cast<S>(top[c][l]);
            if (of.hasAlpha)
                o[of.alphaIndex()] = S(TileShading<S>::F);
        } else {
            const int m = int(t.mask.valueAt(IntPoint{x + l, y}));
            S* c = o + of.colourStart();
            for (int ch = 0; ch < t.copied; ++ch)
                c[ch] = static_cast<S>(blendLevel(int(c[ch]), top[ch][l], m, TileShading<S>::F));
        }
    }
    // The low four bits name the pixels still to be shaded, in the form shadeInLanes loops over.
    return unsigned(~done) & 0xfu;
}
#undef LUSTRANE_AVX2
#endif

// The pixels from left on that the lanes have shaded; the plain loop does the rest.
template <class S>
std::int32_t shadeInLanes(TileShading<S>& t, std::int32_t left, std::int32_t right, std::int32_t y,
                          const double* up, const double* mid, const double* down) {
#if LUSTRANE_RIPPLE_LANES
    // The lanes need an opaque three-sample source, height rows readable one pixel past the tile,
    // and pictures small enough for 32-bit offsets. If one of these fails, left is returned and
    // the plain loop takes the whole row.
    const bool avx512 = simd::allows(simd::CpuLevel::Avx512);
    if (!((avx512 || simd::allows(simd::CpuLevel::Avx2)) && t.opaqueRgb && t.heightRows && t.copied <= 3 &&
          lanes::Pixels<S>::fits(t.source) && lanes::Pixels<S>::fits(t.mask)))
        return left;
    std::int32_t x = left;
    if (avx512) {
        // Takes whole groups of eight and leaves up to seven pixels at the end. The inner loop
        // walks the set bits from the lowest up, clearing one each time: a rest of binary 00100100
        // sends x + 2 and x + 5 to shade.
        for (; x + 8 <= right; x += 8)
            for (unsigned rest = shadeEight(t, x, y, up, mid, down); rest; rest &= rest - 1)
                t.shade(x + __builtin_ctz(rest), y, up, mid, down);
        return x;
    }
    // Reached without AVX-512, where the test above has already established AVX2. At most three
    // pixels remain for the plain loop.
    for (; x + 4 <= right; x += 4)
        for (unsigned rest = shadeFour(t, x, y, up, mid, down); rest; rest &= rest - 1)
            t.shade(x + __builtin_ctz(rest), y, up, mid, down);
    return x;
#else
    (void)right, (void)y, (void)up, (void)mid, (void)down, (void)t;
    return left;
#endif
}

// Walks the tile row by row with one shared set-up, shading the part of each row that lies inside
// the output and reporting progress after it.
template <class S>
void renderRipples(const RipplesShading<S>& r, const Rect& tile, const AbortTester& abortTester,
                   ProgressUpdateSink* sink, double from, double to) {
    TileShading<S> shading(r, tile);
    const Image<S>& output = *r.output;
    const SingleChannelImage<double>& heights = *r.heights;
    const double pixels = double(tile.width()) * double(tile.height());
    double done = 0.0;
    // Clips the columns to the output. shade takes a pixel pointer without testing bounds, so this
    // and rowInside are what keep it inside.
    const std::int32_t left = std::max(tile.left, output.bounds().left);
    const std::int32_t right = std::min(tile.right, output.bounds().right);
    for (std::int32_t y = tile.top; y < tile.bottom; ++y) {
        // The abort test runs once a row, before any of that row's pixels are written.
        abortTester.checkAbort();
        const bool rowInside = output.bounds().top <= y && y < output.bounds().bottom;
        // heightRows covers the tile grown by one pixel, so the rows above and below exist even at
        // the tile's top and bottom. Otherwise the pointers stay null and shade asks for each
        // height by position.
        const double* up = shading.heightRows ? heights.rowPtr(y - 1) : nullptr;
        const double* mid = shading.heightRows ? heights.rowPtr(y) : nullptr;
        const double* down = shading.heightRows ? heights.rowPtr(y + 1) : nullptr;
        // The plain loop starts where the lanes stopped, or at left if they did nothing.
        if (rowInside && left < right)
            for (std::int32_t x = shadeInLanes(shading, left, right, y, up, mid, down); x < right; ++x)
                shading.shade(x, y, up, mid, down);
        // Rows and columns outside the output count as done as well, so the progress still reaches
        // the end of its share.
        done += double(tile.width());
        // Maps the tile's progress into its share between from and to, then into the upper 95
        // percent. With from = 0.5, to = 1 and half the rows done, the value is 0.05 + 0.95 × 0.75
        // = 0.7625. A tile of no width counts as complete, which avoids dividing by zero.
        if (sink)
            sink->update(0.05 + 0.95 * (from + (to - from) * (pixels > 0 ? done / pixels : 1.0)));
    }
}

} // namespace

// from and to bound the share of the overall progress that belongs to this tile; the shading
// itself does not depend on them.
template <class T>
void RipplesShading<T>::render(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink,
                               double from, double to) const {
    renderRipples(*this, tile, abortTester, sink, from, to);
}

// The template's body is in a source file, so the sample types used elsewhere have to be
// instantiated here.
template struct RipplesShading<uchar>;
template struct RipplesShading<ushort>;

} // namespace lustrane
