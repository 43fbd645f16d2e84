/*
 * Paints the marble texture into one task's output. run() clips to the image, draws the chosen
 * style over the whole area, adds grain on top and then applies the common texture ending. The
 * settings, with their noise fields and bands, are read and never changed here; the Fractured
 * style also reads the cracks stored in the render's slot by the earlier stage. Each drawing
 * method checks for an abort before every row and reports progress within the span it is given.
 */
#include "effects/marble/MarbleRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "effects/frame/TextureFinish.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/marble/MarbleSettings.h"
#include "effects/marble/MarbleVeins.h"
#include "image/ColorMath.h"
#include "image/Pixel.h"
#include "image/PixelOperations.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

// A colour in the output's format; opaque where the format has alpha.
template <class T> Pixel<T> colourPixel(const VTColor& colour, const PixelFormat& format) {
    Pixel<T> pixel(format);
    colour.fillPixel(pixel);
    // Set after the colour is filled in, so the colour's own alpha has no effect on the texture.
    if (pixel.format.hasAlpha)
        pixel.samples[pixel.format.alphaIndex()] = static_cast<T>(SampleTraits<T>::full);
    return pixel;
}

template <class T> void writePixel(const Pixel<T>& pixel, T* px) {
    for (int i = 0; i < pixel.format.totalChannels; ++i)
        px[i] = pixel.samples[i];
}

double smoothBand(double h, double lo, double hi) {
    if (h < lo)
        return 0.0;
    if (h > hi)
        return 1.0;
    const double u = (h - lo) / (hi - lo);
    return u * u * (3.0 - 2.0 * u);
}

} // namespace

template <class T> void MarbleRenderStageTask<T>::report(double value) {
    // A task may run without a sink; progress is then dropped.
    if (ProgressUpdateSink* sink = this->sinkPointer())
        sink->update(value);
}

template <class T> void MarbleRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const MarbleSettings& s = renderSettings<MarbleSettings>(cx);
    Image<T>& out = *this->outputView;
    // The output can reach past the image, and the patterns are drawn just where both overlap.
    const Rect area = Rect::intersected(s.scaledImageBounds, out.bounds());
    if (!area.isEmpty()) {
        // The pointer checks matter because MarbleSettings::read leaves the fields null for an
        // empty image. Style drawing takes the first 0.7 of the progress, grain the rest.
        if (s.style == MarbleFilter::kVeiny && s.veinField)
            renderVeiny(s, area, 0.0, 0.7);
        else if (s.style == MarbleFilter::kLayered && s.bands)
            renderLayered(s, area, 0.0, 0.7);
        else if (s.style == MarbleFilter::kFractured)
            renderFractured(s, area, 0.0, 0.7);
        if (s.grainField)
            addGrain(s, area, 0.7, 1.0);
    }
    // Runs even when the area is empty or no style matched.
    finishTextureTask(cx, out);
}

// Veins follow the zero crossings of the vein noise: the absolute value turns each crossing into a
// crease, and a power curve sets how fast the vein fades into the bedrock. A second noise field,
// coverageField, thins the veins out in places.
template <class T>
void MarbleRenderStageTask<T>::renderVeiny(const MarbleSettings& s, const Rect& area, double from,
                                           double to) {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Pixel<T> bedrock = colourPixel<T>(s.bedrock, out.format);
    const Pixel<T> vein = colourPixel<T>(s.vein, out.format);
    Pixel<T> result(out.format);
    // Higher coverage lowers the offset, so fewer places push v up: coverage 40 gives 0.3, and
    // from 70 on the offset is 0 or less.
    const double offset = 0.7 - 0.01 * s.coverage;
    std::vector<double> f(area.width());
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        cx.checkAbort();
        // One call fills the whole row, with f[0] standing for area.left.
        s.veinField->fbmRow(area.left, y, area.width(), f.data());
        T* px = out.pixelPtr(area.left, y);
        for (std::int32_t x = area.left; x < area.right; ++x, px += out.pixelStride) {
            const double n = s.coverageField->valueAtPoint(x, y);
            // The cap at 1 keeps the base of the power from going negative, which with a
            // fractional exponent would give NaN.
            const double v = std::min(std::fabs(f[x - area.left]) + std::max(0.0, offset + n), 1.0);
            // k is 1 on a crossing and falls to 0 at v = 1. At thickness 30 the exponent is 7.3,
            // so v = 0.1 gives k of about 0.46.
            const double k = stablePow(1.0 - v, s.veinExponent);
            mixPixels(1.0 - k, vein, bedrock, result);
            if (result.format.hasAlpha)
                result.samples[result.format.alphaIndex()] = static_cast<T>(SampleTraits<T>::full);
            writePixel(result, px);
        }
        report(from + (to - from) * (y + 1 - area.top) / area.height());
    }
}

// Turns each pixel about the image centre, displaces it by noise and averages the bands over a
// small box around it, which softens band edges. The displacement field is set together with the
// bands, so the check of bands in run() covers both.
template <class T>
void MarbleRenderStageTask<T>::renderLayered(const MarbleSettings& s, const Rect& area, double from,
                                             double to) {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Pixel<T> bedrock = colourPixel<T>(s.bedrock, out.format);
    const Pixel<T> vein = colourPixel<T>(s.vein, out.format);
    Pixel<T> result(out.format);
    const Rect& b = s.scaledImageBounds;
    // The centre is that of the pixel grid: for left 0 and right 101 it is 50.
    const double cx0 = b.left + (b.right - b.left - 1) * 0.5;
    const double cy0 = b.top + (b.bottom - b.top - 1) * 0.5;
    // The quarter turn makes rotation 0 give horizontal layers: theta is then -90 degrees, cs is 0
    // and sn is -1, so u changes with y alone.
    const double theta = (s.rotation - 90.0) * 0.017453292;
    const double sn = stableSin(theta);
    const double cs = stableCos(theta);
    const FBMField<double>& d = *s.displacementField;
    // Only the first coordinate of a displaced point reaches the bands.
    const auto shifted = [&](double u, double v) { return u + d.valueAtPoint(u, v); };
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        cx.checkAbort();
        T* px = out.pixelPtr(area.left, y);
        for (std::int32_t x = area.left; x < area.right; ++x, px += out.pixelStride) {
            const double u = cx0 + cs * (x - cx0) - sn * (y - cy0);
            const double v = cy0 + sn * (x - cx0) + cs * (y - cy0);
            // The box is 0.6 pixel wide and sampled along its upper and lower edges. Displacement
            // can swap the two ends of an interval, which averageOver accepts.
            const double m1 = s.bands->averageOver(shifted(u - 0.3, v - 0.3), shifted(u + 0.3, v - 0.3));
            const double m2 = s.bands->averageOver(shifted(u - 0.3, v + 0.3), shifted(u + 0.3, v + 0.3));
            mixPixels((m1 + m2) * 0.5, bedrock, vein, result);
            if (result.format.hasAlpha)
                result.samples[result.format.alphaIndex()] = static_cast<T>(SampleTraits<T>::full);
            writePixel(result, px);
        }
        report(from + (to - from) * (y + 1 - area.top) / area.height());
    }
}

// The bedrock, then the render's cracks and halo laid over it in the vein colour.
template <class T>
void MarbleRenderStageTask<T>::renderFractured(const MarbleSettings& s, const Rect& area, double from,
                                               double to) {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    out.fillRectWithPixel(colourPixel<T>(s.bedrock, out.format), area);
    // Without finished veins the plain bedrock stands as the result.
    const MarbleVeins* veins = this->template findRenderSlot<MarbleVeins>();
    if (!veins || !veins->glow)
        return;
    const PixelFormat& format = out.format;
    PixelFormat withAlpha = format;
    withAlpha.hasAlpha = true;
    // The vein pixel always has alpha, even when the output has none, so its colour start is taken
    // from its own format and not from the output's.
    Pixel<T> vein(withAlpha.normalized());
    s.vein.fillPixel(vein);
    const std::int64_t full = SampleTraits<T>::full;
    const int cs = format.colourStart();
    const int n = format.colourChannels;
    const int ai = format.alphaIndex();
    const int veinStart = vein.format.colourStart();
    // Coverage is read at the same positions as the halo, so it must span the halo's bounds too.
    const Rect reach = Rect::intersected(veins->glow->bounds(), out.bounds());
    for (std::int32_t y = reach.top; y < reach.bottom; ++y) {
        cx.checkAbort();
        const float* cov = veins->coverage->pixelPtr(reach.left, y);
        const float* glow = veins->glow->pixelPtr(reach.left, y);
        T* px = out.pixelPtr(reach.left, y);
        for (std::int32_t i = 0; i < reach.width(); ++i, px += out.pixelStride) {
            // The halo fills just what the crack leaves open: 0.5 and 0.4 combine to 0.7, never
            // more than 1 for inputs within 0 to 1.
            const double A = cov[i] + (1.0 - cov[i]) * glow[i];
            const std::int64_t a = static_cast<std::int64_t>(std::min(std::max(A, 0.0), 1.0) * full);
            if (a == 0)
                continue;
            if (format.hasAlpha) {
                const OverWeights over = overWeights(a, px[ai]);
                const std::int64_t w = over.weight, total = over.alpha;
                // A total of 0 cannot be divided by; the colour is then left as it is.
                if (total != 0)
                    for (int j = 0; j < n; ++j)
                        px[cs + j] =
                            static_cast<T>((w * px[cs + j] + a * vein.samples[veinStart + j]) / total);
                px[ai] = static_cast<T>(total);
            } else {
                for (int j = 0; j < n; ++j) {
                    // Signed 64-bit values allow a vein darker than the bedrock. With full at 255,
                    // d = 200, vein 100 and a = 178, the step is -17800 / 255 = -69, giving 131.
                    const std::int64_t d = px[cs + j];
                    px[cs + j] = static_cast<T>(d + (vein.samples[veinStart + j] - d) * a / full);
                }
            }
        }
        report(from + (to - from) * (y + 1 - reach.top) / std::max(1, reach.height()));
    }
}

// Changes the pixels already drawn, so it has to follow the style. Two noise rows are passed
// through smoothBand: one shifts the hue, the other raises the brightness. Alpha is not touched.
template <class T>
void MarbleRenderStageTask<T>::addGrain(const MarbleSettings& s, const Rect& area, double from, double to) {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const double full = SampleTraits<T>::full;
    // Grain sets both strength and reach. At 15, k is 0.01875 and the band is 0.34 to 0.74; at
    // 100, k is 0.125 and the band starts at 0, so more of the noise shows.
    const double k = s.grain / 800.0;
    const double lo = 0.4 - 0.4 * s.grain / 100.0;
    const double hi = lo + 0.4;
    const PixelFormat& format = out.format;
    const int cs = format.colourStart();
    const int n = format.colourChannels;
    const bool rgb = format.mode == PixelFormat::kModeRGB && n == 3;
    std::vector<double> h1(area.width()), h2(area.width());
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        cx.checkAbort();
        s.grainField->fbmRow(area.left, y, area.width(), h1.data());
        // The far offset takes a different part of the same field, so hue and brightness do not
        // vary in step.
        s.grainField->fbmRow(area.left + 30000, y + 30000, area.width(), h2.data());
        T* px = out.pixelPtr(area.left, y);
        for (std::int32_t i = 0; i < area.width(); ++i, px += out.pixelStride) {
            const double a = smoothBand(h1[i], lo, hi);
            const double b = smoothBand(h2[i], lo, hi);
            if (rgb) {
                Color3 hsv = rgbToHsv({px[cs] / full, px[cs + 1] / full, px[cs + 2] / full});
                hsv.z = std::min(std::max(hsv.z + b * k, 0.0), 1.0);
                // Hue is a circle of length 1. The shift is at most 0.125, so a single wrap brings
                // it back into range.
                hsv.x += a * k;
                if (hsv.x < 0.0)
                    hsv.x += 1.0;
                else if (hsv.x > 1.0)
                    hsv.x -= 1.0;
                const Color3 c = hsvToRgb(hsv);
                for (int j = 0; j < 3; ++j)
                    px[cs + j] = static_cast<T>(std::min(std::max(c[j], 0.0), 1.0) * full);
            } else {
                // Formats other than three-channel RGB get no hue shift; the same amount is added
                // to each colour channel.
                for (int j = 0; j < n; ++j)
                    px[cs + j] =
                        static_cast<T>(std::min(std::max(px[cs + j] / full + b * k, 0.0), 1.0) * full);
            }
        }
        report(from + (to - from) * (y + 1 - area.top) / area.height());
    }
}

// The member bodies are in this source file and the header declares these two instances extern, so
// another sample type needs its own line here.
template class MarbleRenderStageTask<uchar>;
template class MarbleRenderStageTask<ushort>;

} // namespace lustrane
