#include "effects/glass/GlassSettings.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/SelectionMask.h"
#include "effects/glass/GlassFilter.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "image/RenderException.h"
#include "image/SampleTraits.h"
#include "image/blur/ResamplingGaussian.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/shading/MaximumDiskTransform.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// The bevel width over the shape: adaptive sizes are a share of the shape's own thickness.
template <class T>
float surfaceWidth(const EffectParameterReader& reader, const RenderContext<T>& context,
                   const SingleChannelImage<T>& mask, bool inside, const AbortTester& abortTester) {
    const ScaledValue value = reader.scaledValue(GlassFilter::kWidth);
    float width = 0.0f;
    if (value.mode == ScaledValue::kAdaptive) {
        const float limit = percentToPixels(context.wholeImageBounds, static_cast<float>(reader.scale()),
                                            parameterScaleFactor(GlassFilter::kWidth), 100.0);
        float in = 1.0f;
        float out = 1.0f;
        ResolutionIndependence::measureShape(mask, context.scaledMaskRect, limit, in, out, abortTester);
        width = static_cast<float>(value.value) * 0.01f * (inside ? in : out);
    } else {
        width = static_cast<float>(value.value / reader.scale());
    }
    // NaN or a width below a pixel and a half from a preset falls to the least width.
    return width >= 1.5f ? std::min(width, 100000.0f) : 1.5f;
}

// Glass where the edge distance has reached 1.5 pixels, anti-aliased below. With a shape,
// the glass covers at least the shape itself: a bevel rounded or smoothed past a thin part
// of it lays flat glass there rather than cutting it away.
template <class T>
std::shared_ptr<SingleChannelImage<T>> coverageOf(const SingleChannelImage<float>& distances,
                                                  const SingleChannelImage<T>* shape) {
    constexpr float full = float(SampleTraits<T>::full);
    const Rect& b = distances.bounds();
    auto coverage = std::make_shared<SingleChannelImage<T>>(b);
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        const float* d = distances.rowPtr(y);
        T* c = coverage->rowPtr(y);
        for (std::int32_t x = 0; x < b.width(); ++x) {
            c[x] = static_cast<T>(std::min(std::max(d[x] / 1.5f, 0.0f), 1.0f) * full);
            if (shape && shape->bounds().contains(IntPoint{b.left + x, y}))
                c[x] = std::max(c[x], shape->at(b.left + x, y));
        }
    }
    return coverage;
}

} // namespace

template <class T> GlassSettings<T> GlassSettings<T>::read(const RenderContext<T>& context) {
    using F = GlassFilter;
    const EffectParameterReader reader(context);
    const AbortTester& abortTester = abortTesterOrNever(context.abortTester);
    GlassSettings s;
    const Rect& shape = context.scaledMaskRect;
    const std::int32_t placement =
        shape.sameSize(context.scaledImageBounds) ? F::kInside : reader.choice(F::kPlacement);
    const double smoothness = reader.number(F::kSmoothness);
    const float k = clampValue((static_cast<float>(smoothness) - 20.0f) / 80.0f, 0.0f, 1.0f);
    const float shadowOffset = reader.size(F::kShadowOffset);
    const int outsideMargin = bevelOutsideMargin(std::max(reader.size(F::kWidth), 1.5f), smoothness);

    s.glassRect = shape;
    if (placement == F::kOutside)
        s.glassRect.inflate(outsideMargin);
    s.glassColor = VTColor::fromRgb(128, 128, 255);
    colorFromString(s.glassColor, reader.text(F::kGlassColor));
    s.refraction = static_cast<float>(reader.integer(F::kRefraction) * 0.01);
    s.opacity = static_cast<float>(reader.integer(F::kOpacity) * 0.01);
    s.tinting = static_cast<float>(reader.integer(F::kTinting) * 0.01);
    s.innerShadow = static_cast<float>(reader.integer(F::kInnerShadow) * 0.01);
    s.dropShadow = static_cast<float>(reader.integer(F::kDropShadow) * 0.01);
    s.shadowGlow = static_cast<float>(reader.integer(F::kShadowGlow) * 0.01);
    s.shadowSpread = shadowOffset / 5.0f + 1.0f;
    s.reflectionStrength =
        static_cast<float>(ReflectionMapValue(reader.text(F::kReflectionMap)).strength / 200.0);
    s.transparencyIsShape = context.transparencyIsMask;
    LightingValue lighting;
    lighting.setDefaults();
    lighting.fromString(reader.text(F::kLighting));
    const PixelFormat layout = context.input ? context.input->format : context.output->format;
    s.light = LightSource<float>(makeLighting(lighting), layout);

    try {
        const std::shared_ptr<SingleChannelImage<T>> mask =
            makeSelectionMask(context.scaledMask, context.scaledImageBounds);
        BevelHeightMapSettings m;
        m.width = surfaceWidth(reader, context, *mask, placement == F::kInside, abortTester);
        setBevelMask(m, mask.get());
        m.placement = placement;
        m.bounds = shape;
        if (placement == F::kOutside)
            m.bounds.inflate(outsideMargin);
        if (s.dropShadow > 0.0f)
            m.bounds.inflate(F::dropShadowMargin(shadowOffset));
        m.cornerRadius =
            maxBevelWidth(shape, m.width) * static_cast<float>(reader.integer(F::kRoundCorners) * 0.01);
        m.depth = 0.5f;
        m.edgeSmoothing = static_cast<float>(clampValue(smoothness / 20.0, 0.0, 1.0));
        m.topSmoothing = 0.35f * m.width * k;
        BevelCurveRecord profile;
        profile.reset();
        profile.fromString(reader.text(F::kProfile));
        m.curve.fromRecord(profile);
        m.abortTester = &abortTester;

        // The maps are built only as far past the output as its pixels read: the slope's
        // neighbours, the drop shadow's offset and blur, the top smoothing's reach. A bevel
        // far wider than the picture then no longer asks for a map of its whole width.
        const Rect read = context.outputRect.inflated(F::dropShadowMargin(shadowOffset) + 2 +
                                                      resamplingGaussianMargin(m.topSmoothing));
        const Rect whole = bevelHeightMapBounds(m);
        const Rect clipped = Rect::intersected(whole, read);
        const Rect mapRect = clipped.isEmpty() ? read : clipped;
        SingleChannelImage<float> distances(mapRect);
        buildBevelHeightMap<T>(m, distances);
        auto heights = std::make_shared<SingleChannelImage<float>>(mapRect);
        applyBevelCurve<T>(m, s.maxHeight, distances, *heights);
        const bool keepShape = s.transparencyIsShape && placement == F::kInside;
        const std::shared_ptr<SingleChannelImage<T>> coverage =
            coverageOf<T>(distances, keepShape ? mask.get() : nullptr);
        s.shadows = buildGlassShadowMaps(*coverage, s.light, s.shadowSpread, s.shadowSpread, abortTester,
                                         nullptr, 0.0, 1.0);
        s.heights = heights;
        s.coverage = coverage;
    } catch (const RenderAbortException&) {
        // The tasks see the abort at once and end the render with it.
    }
    return s;
}

template struct GlassSettings<uchar>;
template struct GlassSettings<ushort>;

} // namespace lustrane
