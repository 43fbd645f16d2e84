/*
 * Draws brushed metal a tile at a time. A setup task has the ring patch built in a render slot,
 * then the main task cuts the selection down to its view and chooses by style. Linear and circular
 * metal get grain and light per pixel in one pass. Other styles list the strokes that meet the
 * tile, find where a later stroke covers earlier ones, and blend lit copies of the patch into an
 * integer buffer that is copied out last. Stroke positions and draws follow the selection and the
 * seed, not the tile, so neighbouring tiles join.
 */
#include "effects/brushedmetal/BrushedMetalRenderStageTask.h"

#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/brushedmetal/BrushedMetalGrain.h"
#include "effects/brushedmetal/BrushedMetalRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "image/Pixel.h"
#include "image/RandomGenerator.h"
#include "image/math/StableMath.h"
#include "renderkit/shading/SampleFractions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

using namespace brushedmetal;

// The task may have no sink; the fraction is then dropped.
template <class T> void BrushedMetalRenderStageTask<T>::reportProgress(double fraction) const {
    if (ProgressUpdateSink* sink = this->sinkPointer())
        sink->update(fraction);
}

// The patch takes the output's format, since renderHandBrushed reads as many colour channels from
// it as it writes. For the linear and circular styles the call makes no patch.
template <class T> void BrushedMetalSetupRenderStageTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    this->template renderSlot<BrushedMetalRing<T>>().build(
        renderSettings<BrushedMetalRender<T>>(cx), cx.output->format, abortTesterOrNever(cx.abortTester),
        this->sink.get());
}

// The stroke path needs the setup task to have run: without a patch it draws nothing. The
// finishing step runs in every case, also when the selection misses the view.
template <class T> void BrushedMetalRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    cx.checkAbort();
    const BrushedMetalRender<T>& render = renderSettings<BrushedMetalRender<T>>(cx);
    Image<T>& out = *this->outputView;
    const Rect area = Rect::intersected(render.settings.bounds, out.bounds());
    if (!area.isEmpty()) {
        const std::int32_t style = render.settings.style;
        const BrushedMetalRing<T>* ring = this->template findRenderSlot<BrushedMetalRing<T>>();
        if (style == BrushedMetalFilter::kLinear || style == BrushedMetalFilter::kCircular)
            renderLit(render, area);
        else if (ring && ring->patch)
            renderHandBrushed(render, *ring, area);
    }
    // Every alpha written is full: the ending brings in the input's alpha, once.
    finishTextureTask(cx, out);
}

// The grain and its highlight in one pass: each pixel's grain sample is lit as it is made.
template <class T>
void BrushedMetalRenderStageTask<T>::renderLit(const BrushedMetalRender<T>& render, const Rect& area) {
    const RenderContext<T>& cx = this->renderContext();
    const BrushedMetalSettings& s = render.settings;
    const NoiseField<double>& field = *render.field;
    Image<T>& out = *this->outputView;
    const PixelFormat& format = out.format;
    const int nc = format.colourChannels;
    const int cs = format.colourStart();
    const double full = SampleTraits<T>::full;
    Pixel<T> metalPixel(format);
    s.metal.fillPixel(metalPixel);
    // Fractions of full scale, so that one noise amplitude serves both sample sizes.
    double metal[Pixel<T>::kMaxSamples];
    for (int k = 0; k < nc; ++k)
        metal[k] = metalPixel.samples[cs + k] / full;

    const bool linear = s.style == BrushedMetalFilter::kLinear;
    const double theta = s.direction * kDegrees;
    const double cosT = stableCos(theta);
    const double sinT = stableSin(theta);
    // The factor the sheen falls towards, so grain far from the light keeps at least 40 % of its
    // brightness.
    const double floor = 0.4;
    const double selectionWidth = s.bounds.width();
    // A decay length in pixels for linear, a value from 1 to 90 for rings that ringHighlightSpread
    // turns into degrees. At sharpness 70 a selection 1000 pixels wide gives (0.3 × 2.95 + 0.05) ×
    // 1000 = 935 for linear; rings give 0.3 × 89 + 1 = 27.7 and so a spread of 0.277 × 88 + 2,
    // about 26.4 degrees.
    const double width = linear ? ((1.0 - s.sharpness / 100.0) * 2.95 + 0.05) * selectionWidth
                                : (1.0 - s.sharpness / 100.0) * 89.0 + 1.0;
    // linearHighlight divides by m, so a very narrow selection must not bring it near zero.
    const double m = std::max(5.0, width);
    const double k = ringHighlightSpread(width);
    const double cx0 = s.centreX;
    const double cy0 = s.centreY;

    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        cx.checkAbort();
        T* px = out.pixelPtr(area.left, y);
        const double dy = y - cy0;
        for (std::int32_t x = area.left; x < area.right; ++x, px += out.pixelStride) {
            const double dx = x - cx0;
            // The offset from the selection's centre, turned by the direction: along runs with the
            // linear streaks, across at right angles to them. At 0 degrees they are dx and dy.
            const double along = cosT * dx - sinT * dy;
            const double across = sinT * dx + cosT * dy;
            double noise, factor;
            if (linear) {
                // With the centre added back the grain turns about the centre but is read at pixel
                // positions: at 0 degrees along + cx0 is simply x.
                noise = field.clampValue(field.noiseAtPointWithPeriod(
                    (along + cx0) * field.inverseCellWidth, (across + cy0) * field.inverseCellHeight,
                    field.periodX, field.periodY));
                factor = linearHighlight(along, m, floor);
            } else {
                // The rings take the unturned offset, so in this style the direction moves only
                // the light.
                noise = ringNoise(field, render.ringScale, dx, dy);
                factor = ringHighlight(along, across, k, floor);
            }
            // One noise value goes to every colour channel, and the result is cut to a whole
            // sample before it is lit. In 8 bits 226 with noise 0.09 gives 248, and a factor of
            // 0.4 then gives 99.
            for (int c = 0; c < nc; ++c)
                px[cs + c] = static_cast<T>(litSample<T>(grainSample<T>(metal[c], noise), factor));
            if (format.hasAlpha)
                px[format.alphaIndex()] = static_cast<T>(full);
        }
        reportProgress(double(y + 1 - area.top) / area.height());
    }
}

namespace {

// About as many pixels as 64 strokes of a small brush lay between two polls.
constexpr std::int64_t kStrokePixelsPerPoll = 1 << 16;

// One stroke of the grid that meets the area, with its draws.
struct HandStroke {
    Rect rect; // the stroke's square within the area
    // The corner of the uncut square, which may lie outside the area. Offsets into the patch and
    // the weights count from here, not from rect.
    std::int32_t left = 0;
    std::int32_t top = 0;
    // 0 to 3: an odd value mirrors the patch left to right, 2 and 3 mirror it top to bottom.
    int flip = 0;
    double cosT = 1.0;
    double sinT = 0.0;
    // The sheen's spread in degrees, then the factor it falls towards, as ringHighlight takes
    // them.
    double k = 1.0;
    double floor = 0.0;
};

// The strokes in a staggered grid from the right edge leftwards, in the order they are laid. Every
// stroke makes all its draws, also one that misses the area, so strokes match across tiles.
std::vector<HandStroke> handStrokes(const BrushedMetalSettings& s, const Rect& area,
                                    const AbortTester& abortTester) {
    const int n = s.patch;
    const double v = s.variation;
    // The spacing down (b) and across (e) shrinks as density grows: n = 100 at density 80 gives b
    // = 58 and e = 17.4, so strokes overlap heavily. A patch edge of at least 5 keeps both above
    // zero for the divisions below.
    const double b = (0.9 - 0.4 * s.density / 100.0) * n;
    const double e = 0.3 * b;
    const Rect& sel = s.bounds;
    // The extra columns and row lie past the left and top edges, where a stroke's corner is
    // outside but its square still reaches in.
    const int columns = static_cast<int>(std::ceil(sel.width() / e)) + 6;
    const int rows = static_cast<int>(std::ceil(sel.height() / b)) + 1;
    // Jitter ranges in whole pixels. With v = 0.275 and the spacings above hR is 2 and vR is 10,
    // so offsets run 0 to 1 and 0 to 9. Both are fixed for the render, so each stroke makes the
    // same number of draws.
    const int hR = static_cast<int>(std::floor(0.5 * v * e + 0.5));
    const int vR = static_cast<int>(std::floor(0.6 * v * b + 0.5));
    const double baseWidth = (1.0 - s.sharpness / 100.0) * 89.0 + 1.0;

    std::vector<HandStroke> strokes;
    RandomGenerator random(s.seed);
    for (int i = 0; i < columns; ++i) {
        abortTester.checkAbort();
        // The first column's squares begin at the right edge; each further column begins e further
        // left and is laid over those before it.
        const std::int32_t x = sel.right - static_cast<std::int32_t>(std::floor(i * e + 0.5));
        for (int j = 0; j < rows; ++j) {
            // Rows begin one spacing above the top, and odd columns sit half a spacing lower: with
            // b = 58 even columns start at -58, 0, 58 and odd ones at -29, 29, 87.
            const std::int32_t y =
                static_cast<std::int32_t>(std::floor((j - 1 + 0.5 * (i % 2)) * b + 0.5)) + sel.top;
            const int dx = strokeJitter(random, hR);
            const int dy = strokeJitter(random, vR);
            // The value is dropped, but the draw moves the generator on; without it the draws that
            // follow would change, and the pattern with them.
            random.uniformBetween(1.0 - v, 1.0 + v);
            const double a1 = random.uniformBetween(-1.0, 1.0);
            const double a2 = random.uniformBetween(-5.0, 5.0);
            const double a3 = random.uniformBetween(-0.7, 0.7);
            const int flip = random.between(0, 4);
            HandStroke stroke;
            stroke.left = x + dx;
            stroke.top = y + dy;
            stroke.rect =
                Rect::intersected(Rect(stroke.left, stroke.top, stroke.left + n, stroke.top + n), area);
            if (stroke.rect.isEmpty())
                continue;
            // The light swings by up to 10 × v degrees either way, 2.75 at v = 0.275.
            const double theta = (s.direction + a1 * 10.0 * v) * kDegrees;
            stroke.flip = flip;
            stroke.cosT = stableCos(theta);
            stroke.sinT = stableSin(theta);
            stroke.k = ringHighlightSpread(baseWidth + a2 * v);
            // At the full variation, v = 0.5, this lies between 0.05 and 0.75.
            stroke.floor = 0.4 + a3 * v;
            strokes.push_back(stroke);
        }
    }
    return strokes;
}

// For each pixel of the area, the last stroke that lays its patch there at full weight, or -1. A
// stroke at full weight sets a pixel to its own lit sample whatever lay there, so the strokes
// before it need not be lit at that pixel.
std::vector<std::int32_t> lastFullStrokes(const std::vector<HandStroke>& strokes, const Rect& area,
                                          const std::vector<double>& weights, int n,
                                          const AbortTester& abortTester) {
    // -1 is below every stroke index, so a pixel that no stroke covers fully skips none of them.
    std::vector<std::int32_t> last(static_cast<std::size_t>(area.width()) * area.height(), -1);
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        abortTester.checkAbort();
        const HandStroke& stroke = strokes[k];
        const Rect& r = stroke.rect;
        for (std::int32_t py = r.top; py < r.bottom; ++py) {
            const double* w =
                &weights[static_cast<std::size_t>(py - stroke.top) * n + (r.left - stroke.left)];
            std::int32_t* l =
                &last[static_cast<std::size_t>(py - area.top) * area.width() + (r.left - area.left)];
            // The exact comparison holds because strokeWeights yields precisely 1.0 inside half
            // the radius. Strokes come in laying order, so the latest index is the one that stays.
            for (std::int32_t i = 0; i < r.width(); ++i)
                if (w[i] == 1.0)
                    l[i] = static_cast<std::int32_t>(k);
        }
    }
    return last;
}

} // namespace

// Each stroke is the ring patch, re-lit with its own jitter where it meets the area, blended in
// with a soft round edge.
template <class T>
void BrushedMetalRenderStageTask<T>::renderHandBrushed(const BrushedMetalRender<T>& render,
                                                       const BrushedMetalRing<T>& patch, const Rect& area) {
    const RenderContext<T>& cx = this->renderContext();
    const BrushedMetalSettings& s = render.settings;
    Image<T>& out = *this->outputView;
    const PixelFormat& format = out.format;
    const int nc = format.colourChannels;
    const int cs = format.colourStart();
    const double full = SampleTraits<T>::full;
    const Image<T>& ring = *patch.patch;
    const int rc = ring.format.colourStart();

    Pixel<T> metalPixel(format);
    s.metal.fillPixel(metalPixel);
    const std::int32_t areaWidth = area.width();
    // Colour channels only, starting as plain metal, which remains wherever no stroke has any
    // weight.
    std::vector<int> acc(static_cast<std::size_t>(areaWidth) * area.height() * nc);
    for (std::size_t i = 0; i < acc.size(); ++i)
        acc[i] = metalPixel.samples[cs + static_cast<int>(i % nc)];

    const int n = s.patch;
    const bool lit = s.style == BrushedMetalFilter::kHandBrushed;
    // This must be the centre that build and strokeWeights use, or the sheen would sit off the
    // rings and their soft edge.
    const double p = (n - 1) * 0.5;
    const std::vector<double>& weights = patch.weights;
    const SampleFractions<T, double> fraction;
    const AbortTester& abortTester = abortTesterOrNever(cx.abortTester);
    const std::vector<HandStroke> strokes = handStrokes(s, area, abortTester);
    const std::vector<std::int32_t> last = lastFullStrokes(strokes, area, weights, n, abortTester);
    reportProgress(0.1);

    // Abort and progress go by the pixels laid, not by strokes: a stroke of a large brush alone
    // may cover the whole area.
    std::int64_t sincePoll = kStrokePixelsPerPoll;
    for (std::size_t index = 0; index < strokes.size(); ++index) {
        const HandStroke& stroke = strokes[index];
        const std::int32_t k = static_cast<std::int32_t>(index);
        const Rect& r = stroke.rect;
        for (std::int32_t py = r.top; py < r.bottom; ++py) {
            // The counter starts full, so the first row polls at once; after that a poll comes at
            // the first row after 65536 more pixels.
            if (sincePoll >= kStrokePixelsPerPoll) {
                sincePoll = 0;
                cx.checkAbort();
                // The first tenth went to listing the strokes. Halfway down stroke 10 of 50 this
                // reports 0.1 + 0.9 × 10.5 / 50 = 0.289.
                reportProgress(0.1 +
                               0.9 * (index + double(py - r.top) / r.height()) / double(strokes.size()));
            }
            sincePoll += r.width();
            const std::int32_t qy = py - stroke.top;
            const std::int32_t sy = stroke.flip >= 2 ? n - 1 - qy : qy;
            const double ddy = qy - p;
            const std::size_t row = static_cast<std::size_t>(py - area.top) * areaWidth;
            const double* w = &weights[static_cast<std::size_t>(qy) * n];
            for (std::int32_t px = r.left; px < r.right; ++px) {
                const std::int32_t qx = px - stroke.left;
                const double weight = w[qx];
                const std::size_t at = row + (px - area.left);
                // Strokes before the pixel's last full one would be overwritten there; that one
                // and those after it are laid.
                if (weight <= 0.0 || k < last[at])
                    continue;
                const double ddx = qx - p;
                // The light goes by the unmirrored offset, so a flip changes the grain but not the
                // direction of the sheen.
                const double factor =
                    lit ? ringHighlight(stroke.cosT * ddx - stroke.sinT * ddy,
                                        stroke.sinT * ddx + stroke.cosT * ddy, stroke.k, stroke.floor)
                        : 1.0;
                const std::int32_t sx = (stroke.flip & 1) ? n - 1 - qx : qx;
                const T* source = ring.pixelPtr(sx, sy) + rc;
                int* a = &acc[at * nc];
                for (int c = 0; c < nc; ++c) {
                    const int litValue = litFraction<T>(fraction(source[c]), factor);
                    // The step is cut towards zero, so a sample never passes its target: from 226
                    // towards 100 at weight 0.5 it moves -63 to 163. At weight 1.0 it lands on the
                    // target exactly, which lastFullStrokes relies on.
                    a[c] += static_cast<int>((litValue - a[c]) * weight);
                }
            }
        }
    }

    // The strokes are laid: one copy into the view, with full alpha.
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        // The cast loses nothing, as blending keeps each value between samples that were already
        // in range.
        T* px = out.pixelPtr(area.left, y);
        const int* a = &acc[static_cast<std::size_t>(y - area.top) * areaWidth * nc];
        for (std::int32_t x = 0; x < areaWidth; ++x, px += out.pixelStride, a += nc) {
            for (int c = 0; c < nc; ++c)
                px[cs + c] = static_cast<T>(a[c]);
            if (format.hasAlpha)
                px[format.alphaIndex()] = static_cast<T>(full);
        }
    }
    // This also completes the progress when no stroke met the area.
    reportProgress(1.0);
}

// The header declares these instances extern, so they must be made here; a further sample type
// needs its line in both places.
template class BrushedMetalSetupRenderStageTask<uchar>;
template class BrushedMetalSetupRenderStageTask<ushort>;
template class BrushedMetalRenderStageTask<uchar>;
template class BrushedMetalRenderStageTask<ushort>;

} // namespace lustrane
