/*
 * Prepares what the glow's tasks share: a colour table indexed by distance, and a softened
 * distance field around the shape. glowRenderData fills its render slot with settings, table and
 * mask, and buildGlowField computes the field from them within the rectangles of GlowFieldRects.
 * Both set a plain ready flag last and take no lock, so the first call of each must finish before
 * other threads read the result.
 */
#include "effects/glow/GlowRenderData.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/NewLayerPreference.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/glow/GlowDistanceTransform.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "image/Pixel.h"
#include "image/ProgressRange.h"
#include "image/blur/ResamplingGaussian.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T>
void GlowTable<T>::build(const QString& gradientText, double opacityFactor, const PixelFormat& outputFormat) {
    format = outputFormat;
    // The fade-out and the overall opacity live in the alpha sample, so the table needs one even
    // when the output has none.
    format.hasAlpha = true;
    format = format.normalized();
    ColorGradientRecord record;
    record.fromString(gradientText);
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(format);
    evaluator.assignWithFadeOut(gradient);

    const int n = format.totalChannels;
    samples.assign(std::size_t(kEntries) * std::size_t(n), T(0));
    Pixel<T> pixel(format);
    for (int i = 0; i < kEntries; ++i) {
        // Stretches 65536 entries over the locations 0 to 65536: entry 32767 stays at 32767, entry
        // 32768 goes to 32769 and the last one to 65536.
        const auto location = static_cast<std::int32_t>(std::floor(i / 65535.0 * 65536.0 + 0.5));
        evaluator.pixel(location, pixel);
        T& a = *pixel.alphaSample();
        // The cast truncates: an alpha of 255 at a factor of 0.9 becomes 229.
        a = static_cast<T>(static_cast<int>(a * opacityFactor));
        std::copy(pixel.samples, pixel.samples + n, samples.begin() + std::ptrdiff_t(i) * n);
    }
}

template <class T> const GlowRenderData<T>& glowRenderData(const RenderContext<T>& context) {
    GlowRenderData<T>& data = context.renderSlots->template slot<GlowRenderData<T>>();
    if (!data.ready) {
        data.settings = renderSettings<GlowSettings>(context);
        data.table.build(data.settings.gradient, data.settings.opacityFactor, context.output->format);
        data.mask = makeSelectionMask<T>(context.scaledMask, context.scaledImageBounds);
        data.ready = true;
    }
    return data;
}

GlowFieldRects GlowFieldRects::of(const Rect& area, const Rect& shape, const GlowLengths& l) {
    const Rect shapeReach = shape.inflated(ceilToInt(l.radius));
    // Along one axis, take a shape from 100 to 200, radius 20, an area from 0 to 150, amplitude 3
    // and blur margin 4. The shape reaches 80 to 220 and the area reads -7 to 157, so the
    // transform covers 80 to 157 and the field 76 to 157.
    const Rect areaReach = area.inflated(ceilToInt(l.amplitude + l.blurMargin));
    GlowFieldRects r;
    r.transform = Rect::intersected(shapeReach, areaReach);
    r.field = Rect::intersected(r.transform.inflated(l.blurMargin), areaReach);
    return r;
}

template <class T>
void buildGlowField(const RenderContext<T>& context, GlowField& field, ProgressUpdateSink* sink) {
    if (field.ready)
        return;
    const GlowRenderData<T>& data = glowRenderData(context);
    const GlowSettings& s = data.settings;
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    // A render of one tile (a preview) needs the field under that tile alone; the tiles of
    // a larger render all take it over the whole output, so that the tiling does not show.
    const Rect area = context.tileCount <= 1 ? context.output->bounds() : context.outputRect;
    const GlowFieldRects rects = GlowFieldRects::of(area, context.scaledMaskRect, s.lengths);
    // Ready without a distance image tells the render tasks to leave the picture as it is.
    if (context.scaledMaskRect.isEmpty() || rects.transform.isEmpty() || rects.field.isEmpty()) {
        field.ready = true;
        return;
    }
    auto distance = std::make_shared<SingleChannelImage<float>>(rects.field);
    // The field can be larger than the transform's rectangle, and the rim between them gets no
    // distance of its own. It has to hold 1, the value at full reach, before the blur reads it.
    distance->fill(1.0f);
    distance->outsideValue = 1.0f;
    {
        GlowDistanceTransform<T> transform(*data.mask, s.insideOnly, s.type, *distance);
        transform.initialize(*data.mask, s.lengths.radius, rects.transform, SampleTraits<T>::full / 2.0);
        // Each hook writes its own pixel.
        transform.setConcurrentHooks(true);
        ProgressRange range(sink, 0.0, 0.8);
        transform.compute(abort, &range);
    }
    // A NaN sigma counts as a blur to run; the blur itself skips one too small to matter.
    if (s.lengths.sigma != 0.0 || std::isnan(s.lengths.sigma)) {
        const float sigma = static_cast<float>(s.lengths.sigma);
        resamplingGaussianBlurXY(*distance, distance->bounds(), sigma, sigma, 1, abort, sink, 0.8, 1.0);
    }
    field.distance = std::move(distance);
    // A field from 0 to 100 is damped from 5 to 95; one of 10 pixels or less has no damped pixel.
    field.damped = rects.field.inflated(-5);
    field.ready = true;
}

template struct GlowTable<uchar>;
template struct GlowTable<ushort>;
template const GlowRenderData<uchar>& glowRenderData(const RenderContext<uchar>&);
template const GlowRenderData<ushort>& glowRenderData(const RenderContext<ushort>&);
template void buildGlowField(const RenderContext<uchar>&, GlowField&, ProgressUpdateSink*);
template void buildGlowField(const RenderContext<ushort>&, GlowField&, ProgressUpdateSink*);

} // namespace lustrane
