/*
 * Renders a shadow in two tasks that share one ShadowShape in the render's slots. ShadowShapeTask
 * has to run first: it lays the selection, or the selected pixels, on the blur rectangle J, fades
 * and blurs them, and marks the shape built. ShadowRenderStageTask then maps each pixel of its
 * output back through ShadowInverseMap, samples the finished shape there, applies opacity and the
 * knock-out, and composites the result. The shape is kept undistorted in source coordinates; the
 * placement takes effect only in that mapping back.
 */
#include "effects/shadow/ShadowRenderStageTask.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/shadow/ShadowInverseMap.h"
#include "effects/shadow/ShadowSettings.h"
#include "image/AbortTester.h"
#include "image/ProgressRange.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "renderkit/smoothing/VariableRadiusBlur.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// The sample value that stands for 1.0; a product of two samples is divided by it to return to
// sample range.
template <class T> constexpr int kFull = SampleTraits<T>::full;

// x × q ÷ full scale, rounded: the 8-bit form adds 127 and divides, the 16-bit one shifts.
template <class T> int scaleRounded(int x, int q);
template <> int scaleRounded<uchar>(int x, int q) {
    return (x * q + 127) / 255;
}
// The shift divides by 32768, with 16384 as the rounding half. Even 32768 × 32768 is 2^30, so the
// sum still fits in an int.
template <> int scaleRounded<ushort>(int x, int q) {
    return (x * q + 16384) >> 15;
}

// The fade's factor q of row y: 1 − fade on J's top row, rising toward full scale at its bottom.
template <class T> int fadeFactor(const Rect& j, std::int32_t y, double fade) {
    // With a fade of 0.4 and J 100 rows high, the top row gets 0.6, row 50 gets 0.8 and the last
    // row 0.996. J must not be empty, since its height is the divisor.
    return toSampleValue<T>((double(y - j.top) / double(j.bottom - j.top) - 1.0) * fade + 1.0);
}

// Blurs in place. The variable blur runs even when sigma is 0, as the perspective blur alone can
// call for it; a uniform blur with sigma 0 leaves the mask sharp. A failed uniform blur leaves by
// exception.
template <class T>
void blurMask(SingleChannelImage<T>& mask, const ShadowSettings& s, const AbortTester& abort,
              ProgressUpdateSink* sink) {
    if (s.variableBlur) {
        variableRadiusBlurMask(mask, s.extent, s.sigma, s.shape.height(), abort, sink);
    } else if (s.sigma > 0.0) {
        throwOnRenderResult(recursiveGaussianBlur(mask, s.sigma, abort, true, sink, 0.0, 1.0));
    }
}

template <class T>
void blurImage(Image<T>& image, const ShadowSettings& s, const AbortTester& abort, ProgressUpdateSink* sink) {
    if (s.variableBlur) {
        variableRadiusBlurImage(image, s.extent, s.sigma, s.shape.height(), abort, sink);
    } else if (s.sigma > 0.0) {
        throwOnRenderResult(recursiveGaussianBlurImage(image, s.sigma, abort, true, sink, 0.0, 1.0));
    }
}

// The selection mask over J, faded toward J's top in perspective mode.
template <class T>
std::shared_ptr<SingleChannelImage<T>> buildMask(const SingleChannelImage<T>& selection,
                                                 const ShadowSettings& s, const RenderContext<T>& context) {
    // The mask covers J rather than just the shape, so the blur has room to spread. The zero
    // outside value matters to sampleMask, whose neighbours may lie one pixel off J.
    auto mask = std::make_shared<SingleChannelImage<T>>(s.blurRect);
    mask->outsideValue = 0;
    copyFromOrFill(*mask, selection, T(0));
    const Rect& j = s.blurRect;
    if (!s.placement.dropShadow && s.fade > 0.0)
        for (std::int32_t y = j.top; y < j.bottom; ++y) {
            context.checkAbort();
            const int q = fadeFactor<T>(j, y, s.fade);
            T* p = mask->rowPtr(y);
            for (std::int32_t x = 0; x < j.width(); ++x)
                p[x] = static_cast<T>(int(p[x]) * q / kFull<T>);
        }
    return mask;
}

// The selected pixels over J, premultiplied by the selection (and the picture's own alpha), with
// an alpha of their own; faded toward J's top.
template <class T>
std::shared_ptr<Image<T>> buildReflection(const SingleChannelImage<T>& selection, const ShadowSettings& s,
                                          const RenderContext<T>& context) {
    // The result always has an alpha channel, even if the picture has none, because it must record
    // where the selection ends. Colours are multiplied by that alpha so that the blur weights each
    // pixel by its coverage; sampleReflection divides it out again.
    const Image<T>& input = *context.input;
    PixelFormat format = input.format;
    format.hasAlpha = true;
    format = format.normalized();
    const Rect& j = s.blurRect;
    auto image = std::make_shared<Image<T>>(format, j);
    // Pixels outside the selection are not written below, yet the blur reads them, so they must
    // start as zero.
    for (std::int32_t y = j.top; y < j.bottom; ++y)
        std::fill(image->rowPtr(y), image->rowPtr(y) + std::size_t(j.width()) * format.totalChannels, T(0));
    const int colours = format.colourChannels;
    const int inStart = input.format.colourStart(), outStart = format.colourStart();
    // Clipping to all three rectangles keeps the unchecked pixel reads below inside both the
    // selection and the picture.
    const Rect filled = Rect::intersected(Rect::intersected(selection.bounds(), j), input.bounds());
    for (std::int32_t y = filled.top; y < filled.bottom; ++y) {
        context.checkAbort();
        for (std::int32_t x = filled.left; x < filled.right; ++x) {
            const T* in = input.pixelPtr(x, y);
            T* out = image->pixelPtr(x, y);
            int a = selection.at(x, y);
            if (input.format.hasAlpha)
                a = a * int(in[input.format.alphaIndex()]) / kFull<T>;
            out[format.alphaIndex()] = static_cast<T>(a);
            // In 8 bits, a colour of 200 under a coverage of 128 is stored as (200 × 128 + 127) /
            // 255 = 100.
            for (int c = 0; c < colours; ++c)
                out[outStart + c] = static_cast<T>(scaleRounded<T>(in[inStart + c], a));
        }
    }
    // Colour and alpha are scaled by the same factor, so the fade lowers coverage without
    // darkening the colour. The mode needs no test here: settings turn reflect off for drop
    // shadows.
    if (s.fade > 0.0)
        for (std::int32_t y = j.top; y < j.bottom; ++y) {
            context.checkAbort();
            const int q = fadeFactor<T>(j, y, s.fade);
            T* p = image->rowPtr(y);
            for (std::int32_t i = 0; i < j.width() * format.totalChannels; ++i)
                p[i] = static_cast<T>(scaleRounded<T>(p[i], q));
        }
    return image;
}

// Bilinear sample of the mask, 0 off J; truncated; four equal neighbours give their value.
template <class T> int sampleMask(const SingleChannelImage<T>& mask, const double p[2]) {
    const Rect& b = mask.bounds();
    // Points up to one pixel before J's left or top edge still touch its first column or row. The
    // negated form also turns NaN away, before it could reach the integer casts.
    if (!(p[0] > b.left - 1.0 && p[0] < double(b.right) && p[1] > b.top - 1.0 && p[1] < double(b.bottom)))
        return 0;
    const auto ix = static_cast<std::int32_t>(std::floor(p[0]));
    const auto iy = static_cast<std::int32_t>(std::floor(p[1]));
    const double fx = p[0] - ix, fy = p[1] - iy;
    const int m00 = mask.valueAt({ix, iy}), m01 = mask.valueAt({ix, iy + 1});
    const int m10 = mask.valueAt({ix + 1, iy}), m11 = mask.valueAt({ix + 1, iy + 1});
    // Rounding in the weights could bring a flat area just below its value, and truncation would
    // then lose a whole step, such as 254 for 255.
    if (m00 == m01 && m00 == m10 && m00 == m11)
        return m00;
    return static_cast<int>((1 - fx) * (1 - fy) * m00 + (1 - fx) * fy * m01 + (1 - fy) * fx * m10 +
                            fx * fy * m11);
}

// Bilinear sample of every channel of the reflection, neighbours off J counting as 0, then the
// colours divided by the sampled alpha. False where nothing of the reflection reaches.
template <class T> bool sampleReflection(const Image<T>& image, const double p[2], Pixel<T>& out) {
    const Rect& b = image.bounds();
    if (!(p[0] > b.left - 1.0 && p[0] < double(b.right) && p[1] > b.top - 1.0 && p[1] < double(b.bottom)))
        return false;
    const auto ix = static_cast<std::int32_t>(std::floor(p[0]));
    const auto iy = static_cast<std::int32_t>(std::floor(p[1]));
    const double fx = p[0] - ix, fy = p[1] - iy;
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const std::int32_t xs[4] = {ix, ix + 1, ix, ix + 1}, ys[4] = {iy, iy, iy + 1, iy + 1};
    const int n = image.format.totalChannels;
    double sum[Pixel<T>::kMaxSamples] = {};
    for (int k = 0; k < 4; ++k) {
        if (!b.contains(IntPoint{xs[k], ys[k]}))
            continue;
        const T* s = image.pixelPtr(xs[k], ys[k]);
        for (int c = 0; c < n; ++c)
            sum[c] += w[k] * s[c];
    }
    for (int c = 0; c < n; ++c)
        out.samples[c] = static_cast<T>(sum[c]);
    const int a = *out.alphaSample();
    if (a == 0)
        return false;
    T* colour = out.colorSamples();
    // Undoes the premultiplication with rounding: in 8 bits, a colour of 50 at alpha 100 gives (50
    // × 255 + 50) / 100 = 128. The cap holds the result in range where the sampled colour exceeds
    // the sampled alpha.
    for (int c = 0; c < out.format.colourChannels; ++c)
        colour[c] = static_cast<T>(std::min((int(colour[c]) * kFull<T> + a / 2) / a, kFull<T>));
    return true;
}

} // namespace

template <class T> void ShadowShapeTask<T>::run() {
    const RenderContext<T>& context = *this->context;
    ShadowShape<T>& shape = this->template renderSlot<ShadowShape<T>>();
    if (shape.built)
        return;
    const ShadowSettings& s = renderSettings<ShadowSettings>(context);
    // An empty shape has no placement: the render leaves the picture.
    if (!s.shape.isEmpty()) {
        const AbortTester& abort = abortTesterOrNever(context.abortTester);
        const std::shared_ptr<SingleChannelImage<T>> selection =
            makeSelectionMask(context.scaledMask, s.shape);
        // The blur takes the last nine tenths of the progress, after the 0.1 reported for building
        // the shape.
        ProgressRange blurProgress(this->sink.get(), 0.1, 1.0);
        ProgressUpdateSink* sink = this->sink ? &blurProgress : nullptr;
        if (s.reflect && context.input) {
            shape.reflection = buildReflection(*selection, s, context);
            this->reportProgress(0.1);
            blurImage(*shape.reflection, s, abort, sink);
        } else if (!s.reflect) {
            shape.mask = buildMask(*selection, s, context);
            this->reportProgress(0.1);
            blurMask(*shape.mask, s, abort, sink);
        }
    }
    // Set last, so an exception during the build or blur leaves the flag false and a later run
    // starts over. It is also set when nothing was made, which spares later tiles the attempt.
    shape.built = true;
}

template <class T> void ShadowRenderStageTask<T>::run() {
    const RenderContext<T>& context = *this->context;
    const ShadowSettings& s = renderSettings<ShadowSettings>(context);
    const ShadowShape<T>* shape = this->template findRenderSlot<ShadowShape<T>>();
    // Without a mask or reflection there is nothing to sample, and the output view stays as it is.
    if (!shape || (!shape->mask && !shape->reflection))
        return;
    Image<T>& out = *this->outputView;
    const PixelFormat& format = out.format;
    PixelFormat shadowFormat = format;
    shadowFormat.hasAlpha = true;
    shadowFormat = shadowFormat.normalized();
    Pixel<T> shadow(shadowFormat);
    // The colour is filled in once for the mask case, where the loop changes only alpha. A
    // reflection overwrites every sample for each pixel.
    s.color.fillPixel(shadow);
    const int opacity = toSampleValue<T>(s.opacity);

    const ShadowInverseMap map(s.corners, s.shape);
    const SingleChannelImage<T>* selection = context.scaledMask;
    const Image<T>* input = context.input.get();
    const bool inputAlpha = input && input->format.hasAlpha;
    Pixel<T> pixel(format);
    const Rect& b = out.bounds();
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        this->checkAbort();
        for (std::int32_t x = b.left; x < b.right; ++x) {
            double p[2];
            if (!map.sourcePoint(x, y, p))
                continue;
            int alpha;
            if (shape->mask) {
                const int v = sampleMask(*shape->mask, p);
                if (v == 0)
                    continue;
                // Rounds to nearest: a mask value of 201 at opacity 0.5 gives floor(101.0) = 101.
                alpha = static_cast<int>(std::floor(v * s.opacity + 0.5));
            } else {
                if (!sampleReflection(*shape->reflection, p, shadow))
                    continue;
                alpha = int(*shadow.alphaSample()) * opacity / kFull<T>;
            }
            pixel.attach(out.pixelPtr(x, y));
            const IntPoint at{x, y};
            // Here the picture's pixel goes in front of the shadow, so its own alpha hides the
            // shadow and no knock-out is computed.
            if (context.transparencyIsMask) {
                *shadow.alphaSample() = static_cast<T>(alpha);
                compositeOver(pixel, pixel, shadow);
                continue;
            }
            // Without a selection mask the whole shape rectangle counts as fully selected. The
            // bounds test must come before the mask is read at this point.
            const bool selected = selection ? selection->bounds().contains(at) : s.shape.contains(at);
            if (selected) {
                int e = selection ? int(selection->at(x, y)) : kFull<T>;
                if (inputAlpha && input->bounds().contains(at))
                    e = e * int(input->pixelPtr(x, y)[input->format.alphaIndex()]) / kFull<T>;
                // The shadow keeps only the share that the shape leaves uncovered: in 8 bits,
                // alpha 200 under a coverage of 51 becomes 200 × 204 / 255 = 160, and full
                // coverage gives 0.
                alpha = alpha * (kFull<T> - e) / kFull<T>;
            }
            *shadow.alphaSample() = static_cast<T>(alpha);
            compositeOver(pixel, shadow, pixel);
        }
        this->reportProgress(double(y + 1 - b.top) / b.height());
    }
}

// The header declares these instantiations extern and the bodies live here, so another sample type
// needs its own line in both places.
template class ShadowShapeTask<uchar>;
template class ShadowShapeTask<ushort>;
template class ShadowRenderStageTask<uchar>;
template class ShadowRenderStageTask<ushort>;

} // namespace lustrane
