/*
 * Builds the two images that a rust render lays over the picture: the shaded rust, and the streaks
 * running below it. build is the entry and does its work once per RustLayers. It hands the
 * selection to RustBuilder, where coverage turns the mask into spots, rustLayer colours and lights
 * them with that coverage as alpha, and streaks smears the result downwards, so each step needs
 * the one before. The noise fields share one set of Fields. Rows are worked on in parallel, so the
 * code for a row may write only to that row.
 */
#include "effects/rust/RustLayers.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/rust/RustStreaks.h"
#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/RenderException.h"
#include "image/SampleTraits.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/TurbulenceField.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace lustrane {

// Seamless rust keeps the exact selection, since a margin would change the size of the repeating
// tile.
Rect rustExtent(const RustSettings& s, const Rect& scaledMaskRect) {
    return s.seamless ? scaledMaskRect : scaledMaskRect.inflated(s.softMargin);
}

// With a streak margin of 30, a bottom edge at 100 moves to 133 and the other sides move out by 3.
// Those 3 pixels are three sigmas of the final blur in streaks, which uses a sigma of 1.
Rect streakExtent(const RustSettings& s, const Rect& rust) {
    Rect r = rust;
    r.bottom += s.streakMargin;
    r.inflate(3);
    return r;
}

namespace {

// The written-out doubles of the factors 0.4, 0.08 and 0.1 and of the smoothstep's edges.
constexpr double kGain = 0.39999999999999997;
constexpr double kGrainGain = 0.07999999999999999;
constexpr double kBlotchGain = 0.09999999999999998;
// The ramp runs from -0.27 to -0.13: fine noise of -0.20 gives t = 0.5 and, after smoothing, p =
// 0.5.
constexpr double kPitLow = -0.2699999999999999;
constexpr double kPitWidth = 0.1399999999999999;

// 0 below lo, 1 above hi, smooth between (0 when they meet).
double smoothBetween(double v, double lo, double hi) {
    if (lo > v)
        return 0.0;
    if (v > hi)
        return 1.0;
    // Keeps the division below from dividing by zero. Coverage passes equal edges when soften is
    // 0, which makes this a hard threshold.
    if (lo == hi)
        return 0.0;
    const double t = (v - lo) / (hi - lo);
    return t * t * (3.0 - 2.0 * t);
}

// Runs fn(y) for every row of rect on all cores, reporting the rows done in span.
template <class Fn>
void forEachRow(const Rect& rect, const AbortTester& abort, const ProgressSpan& span, Fn fn) {
    if (rect.isEmpty())
        return;
    // Strips finish in no fixed order on several threads, so progress counts finished rows instead
    // of using y.
    std::atomic<int> done{0};
    const int rows = rect.height();
    // Asking for four strips per default part lets a thread that finishes early take another one.
    ParallelParts::forEachRect(rect.splitIntoStrips(4 * ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   for (int y = strip.top; y < strip.bottom; ++y) {
                                       abort.checkAbort();
                                       fn(y);
                                       span.report(double(++done) / rows);
                                   }
                               });
}

// What every noise field of one render has in common. The tile is the size of the unscaled
// selection, and inverseScale relates it to render pixels.
struct Fields {
    TileSize tile;
    double inverseScale;
    bool seamless;
    std::int32_t seed;
};

// Keeps references to the context, settings and abort tester, so it must not outlive them; build
// holds it as a local.
template <class T> class RustBuilder {
public:
    RustBuilder(const RenderContext<T>& cx, const RustSettings& s, const AbortTester& abort)
        : m_cx(cx), m_s(s), m_abort(abort), m_fields{TileSize{cx.maskRect.width(), cx.maskRect.height()},
                                                     cx.inverseScale, s.seamless, s.seed} {}

    std::unique_ptr<SingleChannelImage<T>> coverage(const Rect& extent, const ProgressSpan& span) const;
    std::unique_ptr<Image<T>> rustLayer(const SingleChannelImage<T>& coverage,
                                        const ProgressSpan& span) const;
    std::unique_ptr<Image<T>> streaks(const Image<T>& rust, const Rect& extent,
                                      const ProgressSpan& span) const;

private:
    static constexpr double kFull = SampleTraits<T>::full;
    // Clamps and then truncates: with a full scale of 255, 0.5 becomes 127, and 1.2 becomes 255.
    static T toSample(double v) { return static_cast<T>(static_cast<int>(std::clamp(v, 0.0, 1.0) * kFull)); }

    const RenderContext<T>& m_cx;
    const RustSettings& m_s;
    const AbortTester& m_abort;
    Fields m_fields;
};

template <class T> VTResult blurMask(SingleChannelImage<T>& image, double sigma, const AbortTester& abort) {
    return recursiveGaussianBlur(image, sigma, abort, false, nullptr, 0.0, 1.0);
}

template <class T>
VTResult blurImage(Image<T>& image, double sigma, const AbortTester& abort, ProgressUpdateSink* sink,
                   double from, double to) {
    return recursiveGaussianBlurImage(image, sigma, abort, false, sink, from, to);
}

// Softens the selection, then cuts it into spots by comparing turbulence with a threshold that
// depends on the coverage setting and on the softened mask.
template <class T>
std::unique_ptr<SingleChannelImage<T>> RustBuilder<T>::coverage(const Rect& extent,
                                                                const ProgressSpan& span) const {
    auto image = std::make_unique<SingleChannelImage<T>>(extent);
    // The extent can be larger than the mask, and the copy fills only the overlap; the margin must
    // be 0 before the blur reads it.
    image->fill(0);
    image->copyOverlapFrom(*makeSelectionMask<T>(m_cx.scaledMask, m_cx.scaledMaskRect));
    // The sigma is in full-size pixels: 2 at an inverse scale of 4 blurs by 0.5 render pixels.
    // Seamless rust has no margin to spread into and keeps its hard mask.
    if (!m_s.seamless)
        throwOnRenderResult(blurMask(*image, m_s.softSigma / m_cx.inverseScale, m_abort));
    const double F = m_s.featureSize;
    const TurbulenceField<double> spots(CellSize{F, F}, 1.0, m_fields.seed,
                                        0.3 + kGain * m_s.roughness / 100.0, m_fields.inverseScale,
                                        m_fields.seamless, m_fields.tile, true);
    const double s = m_s.soften / 300.0;
    const double c = m_s.coverage / 100.0;
    const double a = 1.0 + s, b = -s;
    // More coverage lowers the threshold. With coverage 80 and soften 0, s = 0 and k = 1 - 0.8 -
    // 0.5 = -0.3, so inside the selection W = -0.3 + 0.5 - 0.08 = 0.12 and turbulence above 0.12
    // turns to rust. At coverage 50, k is 0 for any soften.
    const double k = a + (b - a) * c - 0.5;
    // At 100 no turbulence is computed and v stays empty, so v[i] may be read only when full is
    // false.
    const bool full = m_s.coverage >= 100;
    forEachRow(extent, m_abort, span, [&](int y) {
        std::vector<double> v(full ? 0 : extent.width());
        if (!full)
            spots.turbulenceRow(extent.left, y, extent.width(), v.data());
        T* row = image->rowPtr(y);
        for (int i = 0; i < extent.width(); ++i) {
            // The row still holds the softened mask here and is overwritten in place. Multiplying
            // by R below keeps rust at 0 outside the mask and fades it along soft edges.
            const double R = row[i] / kFull;
            double U = 1.0;
            if (!full) {
                const double W = R * k + 0.5 - 0.08;
                const double lo = W - s, hi = W + s;
                U = smoothBetween(v[i], lo, hi);
            }
            row[i] = toSample(R * U);
        }
    });
    return image;
}

// Makes a height map and a colour map from the same noise, then lights the colours by the slopes
// of the heights.
template <class T>
std::unique_ptr<Image<T>> RustBuilder<T>::rustLayer(const SingleChannelImage<T>& coverage,
                                                    const ProgressSpan& span) const {
    const PixelFormat& outFormat = m_cx.output->format;
    const Rect& extent = coverage.bounds();
    // One pixel more on each side, because the slopes read the neighbours at x ± 1 and y ± 1.
    const Rect bumpRect = extent.inflated(1);
    Pixel<T> rustPixel(outFormat);
    m_s.rustColor.fillPixel(rustPixel);
    rustPixel.setOpaque();
    const Pixel<double> rust = rustPixel.toDouble();

    const double v = m_s.textureVariation / 100.0;
    // Texture variation 0, 50 and 100 give a height of 0.7, 0.85 and 1.0.
    const double h = (6.0 * v + 14.0) * 0.05;
    const double pitDepth = 0.04 + kGrainGain * v;
    const double blotch = 0.28 + kBlotchGain * v;
    const double F = m_s.featureSize;
    const Fields& f = m_fields;
    // Cells scale with the feature size: at F = 40 the fine field uses 10 and the coarse one 150.
    const FBMField<double> fine(CellSize{F * 0.25, F * 0.25}, 1.0, f.seed, 0.3 + kGain * v, f.inverseScale,
                                f.seamless, f.tile, true);
    const FBMField<double> coarse(CellSize{F * 15.0 / 4.0, F * 15.0 / 4.0}, 1.0, f.seed, 0.8, f.inverseScale,
                                  f.seamless, f.tile, true);
    const NoiseField<double> grain(CellSize{1.0, 1.0}, 0.1 + kGrainGain * v, f.seed, f.inverseScale,
                                   f.seamless, f.tile, false);

    // Heights stay in double, unclamped, so that small slopes are not lost to sample rounding.
    SingleChannelImage<double> bump(bumpRect);
    Image<T> colours(outFormat, bumpRect);
    const int ci = outFormat.colourStart();
    const int cc = outFormat.colourChannels;
    forEachRow(bumpRect, m_abort, span.sub(0.0, 0.6), [&](int y) {
        const int w = bumpRect.width();
        std::vector<double> fineRow(w), coarseRow(w);
        fine.fbmRow(bumpRect.left, y, w, fineRow.data());
        coarse.fbmRow(bumpRect.left, y, w, coarseRow.data());
        double* b = bump.rowPtr(y);
        T* c = colours.rowPtr(y);
        for (int i = 0; i < w; ++i, c += colours.pixelStride) {
            const double t = (fineRow[i] - kPitLow) / kPitWidth;
            const double p = fineRow[i] < kPitLow ? 0.0 : t > 1.0 ? 1.0 : t * t * (3.0 - 2.0 * t);
            b[i] = p * h;
            // One offset goes to all colour channels. The p that raises the height also lowers
            // this offset: grain 0.02, p 0.5, pit depth 0.08, coarse 0.1 and blotch 0.33 give 0.02
            // - 0.04 + 0.033 = 0.013.
            const double o = grain.valueAtPixel(bumpRect.left + i, y) - p * pitDepth + coarseRow[i] * blotch;
            for (int j = 0; j < cc; ++j)
                c[ci + j] = toSample(rust.samples[ci + j] + o);
            if (outFormat.hasAlpha)
                c[outFormat.alphaIndex()] = rustPixel.samples[outFormat.alphaIndex()];
        }
    });

    // The light is fixed and not read from the settings, so the shading varies only with the
    // heights and colours.
    LightingValue lighting;
    lighting.brightness = 0.0;
    lighting.highlightSize = 50.0;
    lighting.direction = 70.0;
    lighting.inclination = 70.0;
    lighting.color.setColorSamples(255.0);
    const LightSource<double> lightSource(lighting, outFormat);
    // The layer has alpha even if the output has none, since coverage travels there. Colour
    // positions can therefore differ, hence li for the layer and ci for the output format.
    const PixelFormat layerFormat = PixelFormat::make(outFormat.mode, outFormat.colourChannels, true);
    auto layer = std::make_unique<Image<T>>(layerFormat, extent);
    const int li = layerFormat.colourStart();
    forEachRow(extent, m_abort, span.sub(0.6, 1.0), [&](int y) {
        // Scratch pixels belong to the row, because rows run on different threads.
        Pixel<double> colour(outFormat);
        Pixel<double> shadow(outFormat);
        const T* cov = coverage.rowPtr(y);
        T* out = layer->rowPtr(y);
        for (int x = extent.left; x < extent.right; ++x, out += layer->pixelStride) {
            // Central difference: heights of 0.2 on the left and 0.8 on the right give a slope of
            // 0.3.
            const double sx = (bump.at(x + 1, y) - bump.at(x - 1, y)) * 0.5;
            const double sy = (bump.at(x, y + 1) - bump.at(x, y - 1)) * 0.5;
            const double q = sx * sx + sy * sy;
            colours.pixelAt(x, y).toDouble(colour);
            shadow.fill(0.0);
            applyDiffuseShadow(colour, shadow, 1.0, sx, sy, &q, lightSource, 1.0);
            for (int j = 0; j < cc; ++j)
                out[li + j] = toSample(colour.samples[ci + j]);
            // Coverage goes into alpha alone; the colour is not multiplied by it.
            out[layerFormat.alphaIndex()] = cov[x - extent.left];
        }
    });
    return layer;
}

// Smears the finished rust down its columns, blurs it lightly, then varies its alpha with noise.
template <class T>
std::unique_ptr<Image<T>> RustBuilder<T>::streaks(const Image<T>& rust, const Rect& extent,
                                                  const ProgressSpan& span) const {
    auto buffer = std::make_unique<Image<T>>(rust.format, extent);
    // The streak extent reaches past the rust, and those pixels must start out clear for the smear
    // to run into them.
    buffer->fillRect(0, extent);
    buffer->copyOverlapFrom(rust);
    const double H = 0.4 * m_s.streakLength;
    const double o = m_s.streakOpacity / 100.0;
    // The smear divides by the square of H, so H must not be 0; at zero opacity its result would
    // be multiplied away anyway.
    if (H > 0.0 && o > 0.0) {
        // Columns smear independently: one part per run of columns.
        const Rect columns(extent.left, 0, extent.right, 1);
        std::atomic<int> done{0};
        const RectList parts = columns.splitIntoParts(4 * ParallelParts::defaultPartCount());
        ParallelParts::forEachRect(parts, [&](const Rect& part) {
            // Each view spans the full height, because the smear carries colour from row to row,
            // and views share no column.
            Image<T> view(*buffer, Rect(part.left, extent.top, part.right, extent.bottom));
            smearStreaks(view, H, m_abort, nullptr, 0.0, 1.0);
            span.sub(0.0, 0.6).report(double(++done) / parts.size());
        });
    }
    // Runs on the whole buffer after all parts are done, so it crosses their borders without
    // seams.
    throwOnRenderResult(blurImage(*buffer, 1.0, m_abort, nullptr, 0.0, 1.0));
    const Fields& f = m_fields;
    const double F = m_s.featureSize;
    // Cells are four times as tall as wide, 8 by 32 at F = 40, so the variation follows the
    // direction of the streaks.
    const NoiseField<double> noise(CellSize{0.2 * F, 0.8 * F}, 0.6, f.seed, f.inverseScale, f.seamless,
                                   f.tile, false);
    const int ai = buffer->format.alphaIndex();
    forEachRow(extent, m_abort, span.sub(0.6, 1.0), [&](int y) {
        T* p = buffer->rowPtr(y);
        for (int x = extent.left; x < extent.right; ++x, p += buffer->pixelStride) {
            // The factor n + 1 stays within 0.4 and 1.6. At opacity 50 an alpha of 0.5 ends
            // between 0.1 and 0.4; products above 1 are clamped by toSample.
            const double n = std::clamp(noise.noiseAt(x, y), -0.6, 0.6);
            p[ai] = toSample((n + 1.0) * o * (p[ai] / kFull));
        }
    });
    return buffer;
}

} // namespace

template <class T> void RustLayers<T>::build(const RenderContext<T>& cx, ProgressUpdateSink* sink) {
    if (built)
        return;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    const RustSettings& s = renderSettings<RustSettings>(cx);
    ParallelProgress progress(sink);
    const ProgressSpan span{&progress, 0.0, 1.0};
    const Rect extent = rustExtent(s, cx.scaledMaskRect);
    // With an empty extent or no output both layers stay null, yet built is still set, so later
    // calls return at once.
    if (!extent.isEmpty() && cx.output) {
        const bool drawStreaks = s.streaks();
        const RustBuilder<T> builder(cx, s, abort);
        const auto coverage = builder.coverage(extent, span.sub(0.0, 0.3));
        // Without streaks the rust layer takes the rest of the progress range, so that it still
        // ends at 1.
        rust = builder.rustLayer(*coverage, span.sub(0.3, drawStreaks ? 0.7 : 1.0));
        // Streaks below the rendered area would never show.
        Rect streakRect = streakExtent(s, extent);
        if (!cx.outputRect.isEmpty())
            streakRect = streakRect.intersected(cx.outputRect);
        if (drawStreaks && !streakRect.isEmpty())
            streaks = builder.streaks(*rust, streakRect, span.sub(0.7, 1.0));
    }
    // Set last: if an abort or error throws above, the layers do not count as built.
    built = true;
}

// The templates are defined in this source file, so another sample type needs a line here and its
// extern twin in the header.
template struct RustLayers<uchar>;
template struct RustLayers<ushort>;

} // namespace lustrane
