/*
 * Draws the weave tile by tile. The set-up task makes the mask and thread textures once and stores
 * them in the render slots; the drawing task turns them into ribbon images for its own part, then
 * walks the pixels. Each pixel is converted to full-size coordinates, rotated into pattern space,
 * displaced by noise and handed to WeavePattern, whose sample tells WeaveComposer how to stack gap
 * fill and ribbons. The displacement and composer objects hold scratch state, so each task builds
 * its own.
 */
#include "effects/weave/WeaveRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "effects/weave/WeavePattern.h"
#include "effects/weave/WeaveRibbonTextures.h"
#include "effects/weave/WeaveSettings.h"
#include "image/Pixel.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/NoiseVector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lustrane {

namespace {

constexpr double kDegree = 0.017453292;

// The distortion and roughness displacements of a row of pixels at full-size positions X(x), Y.
class WeaveDisplacement {
public:
    // Both noises scale with the ribbon width. For a width of 20 with both settings at 50,
    // distortion uses cells of 60 and an amplitude of 10, roughness cells of 5 and an amplitude of
    // 1, so one bends whole ribbons and the other frays their edges.
    explicit WeaveDisplacement(const WeaveSettings& s)
        : m_distortion(CellSize{3 * s.fit.w, 3 * s.fit.w}, s.fit.w * s.distortion / 100.0, s.seed, 1.0,
                       s.seamless, TileSize{s.W, s.H}, true),
          m_roughness(CellSize{0.25 * s.fit.w, 0.25 * s.fit.w}, 0.1 * s.fit.w * s.roughness / 100.0, s.seed,
                      0.5, 1.0, s.seamless, TileSize{s.W, s.H}, false),
          m_active(s.distortion != 0 || s.roughness != 0) {}

    // Zero amplitudes displace nothing: the sums would only add zeros.
    bool active() const { return m_active; }

    // d at X = xs[n], Y for n < count; consecutive X when step is 1.
    void row(const std::int32_t* xs, std::int32_t Y, std::int32_t count, bool consecutive, double* dx,
             double* dy) {
        // Scratch for the roughness, kept between rows so that later rows of the same width need
        // no allocation.
        m_ax.resize(count);
        m_ay.resize(count);
        if (consecutive) {
            // Only xs[0] is passed, so this path is right only if the positions rise by exactly 1,
            // and count must be at least 1.
            noiseVectorsAlongRow(m_distortion, xs[0], Y, count, dx, dy);
            noiseVectorsAlongRow(m_roughness, xs[0], Y, count, m_ax.data(), m_ay.data());
        } else {
            for (std::int32_t n = 0; n < count; ++n) {
                const Vector2<double> a = noiseVectorAtPixel(m_distortion, xs[n], Y);
                const Vector2<double> b = noiseVectorAtPixel(m_roughness, xs[n], Y);
                dx[n] = a.x;
                dy[n] = a.y;
                m_ax[n] = b.x;
                m_ay[n] = b.y;
            }
        }
        // The first noise has overwritten dx and dy, so nothing of the previous row is left and
        // the second can simply be added.
        for (std::int32_t n = 0; n < count; ++n) {
            dx[n] += m_ax[n];
            dy[n] += m_ay[n];
        }
    }

private:
    NoiseField<double> m_distortion;
    FBMField<double> m_roughness;
    bool m_active;
    std::vector<double> m_ax, m_ay;
};

// One output pixel from the gap fill and the two ribbons.
template <class T> class WeaveComposer {
public:
    // Does the work that is the same for every pixel: the gap colour, black and the opaque alphas.
    // The gap mode may be changed here, so compose must test m_gapMode and not the setting.
    WeaveComposer(const WeaveSettings& s, const PixelFormat& format)
        : m_alpha(format.hasAlpha), m_fromOriginal(s.fromOriginal), m_gapMode(s.gapMode), m_gap(format),
          m_black(format), m_sA(format), m_sB(format), m_r(format), m_ribbonA(format), m_ribbonB(format) {
        s.gapColor.fillPixel(m_gap);
        m_black.setColorSamples(T(0));
        // Transparent gaps need alpha; without it they keep the input, as 'fiB2' does.
        if (m_gapMode == LayerFillValue::kMode1 && !m_alpha)
            m_gapMode = LayerFillValue::kMode2;
        m_transparentGaps = m_gapMode == LayerFillValue::kMode1;
        if (m_alpha) {
            m_black.setOpaque();
            m_sA.setOpaque();
            m_sB.setOpaque();
            *m_gap.alphaSample() = m_transparentGaps ? T(0) : T(SampleTraits<T>::full);
        }
    }

    // Darkens each ribbon by its shade, then lays the lower and the upper one over the gap fill.
    // The work pixels are members reused from call to call, so m_r must be set anew for each pixel
    // before anything is laid on it.
    void compose(const WeaveSample& p, const T* input, const T* a, const T* b, T* out) {
        constexpr double full = SampleTraits<T>::full;
        const int n = m_r.format.totalChannels;
        if (m_gapMode == LayerFillValue::kMode0)
            m_r = m_gap;
        else if (m_gapMode == LayerFillValue::kMode2)
            std::copy(input, input + n, m_r.samples);
        std::copy(a, a + n, m_ribbonA.samples);
        std::copy(b, b + n, m_ribbonB.samples);
        // Coverage alone decides how opaque a ribbon is; the alpha its texture carried is dropped.
        if (m_alpha) {
            m_ribbonA.setOpaque();
            m_ribbonB.setOpaque();
        }
        // Shade 0 keeps the ribbon, shade 1 gives black.
        mixPixels<T>(p.shadeA, m_ribbonA, m_black, m_sA);
        mixPixels<T>(p.shadeB, m_ribbonB, m_black, m_sB);
        if (!m_alpha) {
            // Ties put the vertical ribbon on top.
            if (p.heightB > p.heightA) {
                // The ribbon mixed in last wins: with both coverages at 1 only the upper one is
                // left.
                mixPixels<T>(p.coverageA, m_r, m_sA, m_r);
                mixPixels<T>(p.coverageB, m_r, m_sB, m_r);
            } else {
                mixPixels<T>(p.coverageB, m_r, m_sB, m_r);
                mixPixels<T>(p.coverageA, m_r, m_sA, m_r);
            }
        } else {
            *m_sA.alphaSample() = static_cast<T>(std::clamp(p.coverageA, 0.0, 1.0) * full);
            *m_sB.alphaSample() = static_cast<T>(std::clamp(p.coverageB, 0.0, 1.0) * full);
            // The alphas set just above must follow the mixing with black, which writes to the
            // same pixels. A coverage of 0.5 becomes 127 in 8 bits, as the cast drops the
            // fraction.
            const bool bOnTop = p.heightB > p.heightA;
            const Pixel<T>& lower = bOnTop ? m_sA : m_sB;
            const Pixel<T>& upper = bOnTop ? m_sB : m_sA;
            // Starts from the lower ribbon's colour at alpha 0, so that no colour of the previous
            // pixel stays in m_r.
            if (m_transparentGaps) {
                m_r = lower;
                *m_r.alphaSample() = 0;
            }
            compositeOver(m_r, lower, m_r);
            compositeOver(m_r, upper, m_r);
            // Where a ribbon covers at all, the input's alpha replaces the composed one, so
            // ribbons made from the original keep its transparency. Pure gap pixels keep the alpha
            // of the gap fill.
            if (m_fromOriginal && p.coverageA + p.coverageB > 0)
                *m_r.alphaSample() = input[m_r.format.alphaIndex()];
        }
        std::copy(m_r.samples, m_r.samples + n, out); // the output view has the input's layout
    }

private:
    bool m_alpha;
    bool m_fromOriginal;
    std::int32_t m_gapMode;
    bool m_transparentGaps = false;
    Pixel<T> m_gap, m_black, m_sA, m_sB, m_r, m_ribbonA, m_ribbonB;
};

} // namespace

// Does nothing if the data exists already or if parameters or input are absent; in the latter case
// the drawing task finds no data and draws no ribbons.
template <class T> void WeaveSetupRenderStageTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    // Every tile's set-up stage runs this; the first one makes the data for all of them.
    if (this->template findRenderSlot<WeaveSetupData<T>>() || !cx.parameters || !cx.input)
        return;
    const WeaveSettings& s = renderSettings<WeaveSettings>(cx);
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    WeaveSetupData<T> made = makeWeaveTextures<T>(*cx.input, cx.scaledMask, s, cx.scaledMaskRect, abort);
    // Stored only once complete, so an exception while the textures are made leaves no half-built
    // entry for a later tile to find.
    this->template renderSlot<WeaveSetupData<T>>() = std::move(made);
}

template <class T> void WeaveRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const WeaveSetupData<T>* data = this->template findRenderSlot<WeaveSetupData<T>>();
    const Rect area = cx.scaledMaskRect;
    const Rect rect = Rect::intersected(area, out.bounds());
    // Nothing to weave, but progress is still brought to 1 and the finishing step still runs on
    // the output.
    if (!data || !data->mask || !cx.input || rect.isEmpty()) {
        this->reportProgress(1.0);
        finishTextureTask(cx, out);
        return;
    }
    const WeaveSettings& s = renderSettings<WeaveSettings>(cx);
    const Image<T>& input = *cx.input;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    abort.checkAbort();

    // The ribbons' look over this task's part only.
    Image<T> A(input.format, rect);
    Image<T> B(input.format, rect);
    // Takes the first 70 percent of the progress; the row loop below takes the rest. The same
    // angle goes to the smear and to the rotation, so the threads run along their ribbons.
    buildRibbonTextures(*data, input, s, area, rect, A, B, s.fit.angle, abort, this->sinkPointer(), 0.0, 0.7);

    WeaveDisplacement displacement(s);
    // Edges are at most 1.5 full-size pixels soft. A strength of 40 gives a cast shadow of 0.4 and
    // a dip factor of 2, so a ribbon at height 0.5 darkens by 2 * 0.25 = 0.5.
    const WeavePattern pattern(s.fit.w, s.fit.g, s.pattern, 1.5, s.fit.w + s.fit.g, s.shadowStrength / 100.0,
                               s.shadowStrength * 5 / 100.0);
    WeaveComposer<T> composer(s, input.format);
    const double sinA = stableSin(s.fit.angle * kDegree);
    const double cosA = stableCos(s.fit.angle * kDegree);
    const std::int32_t width = rect.width();
    std::vector<std::int32_t> xs(width);
    // Full-size column of each pixel, rounded with halves going up on both sides of zero. At scale
    // 2.5, pixel 3 maps to floor(8.0) = 8.
    for (std::int32_t n = 0; n < width; ++n)
        xs[n] = static_cast<std::int32_t>(std::floor((rect.left + n) * s.scale + 0.5));
    // Only at scale 1 do neighbouring pixels have neighbouring full-size positions; otherwise the
    // noise is looked up position by position.
    const bool consecutive = s.scale == 1.0;
    std::vector<double> dx(width, 0.0), dy(width, 0.0);
    // The pattern is placed in full-size pixels, so a preview shows the weave where the final render does.
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        abort.checkAbort();
        const std::int32_t Y = static_cast<std::int32_t>(std::floor(y * s.scale + 0.5));
        // When inactive, dx and dy keep the zeros they were created with.
        if (displacement.active())
            displacement.row(xs.data(), Y, width, consecutive, dx.data(), dy.data());
        // Y is stretched by the aspect before the centre is taken off, so cy is measured in
        // stretched units.
        const double v = Y * s.fit.aspect - s.cy;
        const T* in = input.pixelPtr(rect.left, y);
        const T* a = A.pixelPtr(rect.left, y);
        const T* b = B.pixelPtr(rect.left, y);
        T* o = out.pixelPtr(rect.left, y);
        for (std::int32_t n = 0; n < width; ++n) {
            const double u = xs[n] - s.cx;
            // Rotates about (cx, cy). At 90 degrees px is cx - v and py is cy + u, so the ribbons
            // of constant px run horizontally across the image.
            const double px = cosA * u - sinA * v + s.cx;
            const double py = sinA * u + cosA * v + s.cy;
            // The noise offset is added after the rotation, so it acts along the pattern's axes
            // and not the image's.
            composer.compose(pattern.evaluate(px, py, dx[n], dy[n]), in, a, b, o);
            in += input.pixelStride;
            a += A.pixelStride;
            b += B.pixelStride;
            o += out.pixelStride;
        }
        // After half of the rows this reports 0.7 + 0.3 * 0.5 = 0.85.
        this->reportProgress(0.7 + 0.3 * double(y + 1 - rect.top) / rect.height());
    }
    finishTextureTask(cx, out);
}

// The templates are defined in this file, so a further sample type needs its own lines here.
template class WeaveSetupRenderStageTask<uchar>;
template class WeaveSetupRenderStageTask<ushort>;
template class WeaveRenderStageTask<uchar>;
template class WeaveRenderStageTask<ushort>;

} // namespace lustrane
