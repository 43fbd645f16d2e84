#include "effects/animalfur/AnimalFurRenderStageTask.h"

#include "effects/animalfur/AnimalFurCoatCache.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/AnimalFurPatternDispatch.h"
#include "effects/animalfur/AnimalFurRootCache.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/StrandPainter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameters.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "filter/ScaledValue.h"
#include "filter/VTColor.h"
#include "filter/VTColorText.h"
#include "image/ParallelParts.h"
#include "image/PixelOperations.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/LightSource.h"
#include "renderkit/LightingValue.h"
#include "renderkit/NoiseField.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

using namespace animalfur;

void fillColor(const VTColor& color, Pixel<uchar>& pixel) {
    color.fillPixel8(pixel);
}
void fillColor(const VTColor& color, Pixel<ushort>& pixel) {
    color.fillPixel16(pixel);
}
void applyPattern(const RenderContext<uchar>& cx, Image<uchar>& target, const Image<uchar>& pattern,
                  const Rect& rect) {
    applyPatternImage8(cx, target, pattern, rect);
}
void applyPattern(const RenderContext<ushort>& cx, Image<ushort>& target, const Image<ushort>& pattern,
                  const Rect& rect) {
    applyPatternImage16(cx, target, pattern, rect);
}
void drawPattern(const RenderContext<uchar>& cx, ProgressUpdateSink* sink, const Image<uchar>& input,
                 const SingleChannelImage<uchar>& mask, Image<uchar>& pattern) {
    animalFurPattern8(cx, sink, input, mask, pattern, 0.03, 0.2);
}
void drawPattern(const RenderContext<ushort>& cx, ProgressUpdateSink* sink, const Image<ushort>& input,
                 const SingleChannelImage<ushort>& mask, Image<ushort>& pattern) {
    animalFurPattern16(cx, sink, input, mask, pattern, 0.03, 0.2);
}
std::shared_ptr<SingleChannelImage<uchar>> selectionMask(const SingleChannelImage<uchar>* m, const Rect& r) {
    return makeSelectionMask8(m, r);
}
std::shared_ptr<SingleChannelImage<ushort>> selectionMask(const SingleChannelImage<ushort>* m,
                                                          const Rect& r) {
    return makeSelectionMask16(m, r);
}
void maskFur(const Rect& r, Image<uchar>& fur, const SingleChannelImage<uchar>& mask) {
    alphaTimesMask8(r, fur, mask, fur);
}
void maskFur(const Rect& r, Image<ushort>& fur, const SingleChannelImage<ushort>& mask) {
    alphaTimesMask16(r, fur, mask, fur);
}
void compositeFur(const Rect& r, const Image<uchar>& fur, Image<uchar>& out) {
    compositeOver8(r, fur, out, out);
}
void compositeFur(const Rect& r, const Image<ushort>& fur, Image<ushort>& out) {
    compositeOver16(r, fur, out, out);
}

// The output's layout with an alpha channel.
PixelFormat withAlpha(const PixelFormat& f) {
    return f.hasAlpha ? f : PixelFormat::make(f.mode, f.colourChannels, true);
}

} // namespace

template <class T> void AnimalFurRenderStageTask<T>::run() {
    constexpr int full = SampleTraits<T>::full;
    const RenderContext<T>& cx = this->renderContext();
    const ParameterMap& p = this->parameters();
    Image<T>& out = *this->outputView;
    ProgressUpdateSink* sink = this->sinkPointer();
    const double scale = furScale(cx.inverseScale);

    // The whole-shape part of the work, shared with every other task of the render.
    typename AnimalFurRootCache<T>::SetPtr roots;
    if (m_cache)
        roots = m_cache->find(cx);
    if (!roots)
        roots = std::make_shared<const AnimalFurRootSet<T>>(cx, nullptr, 0.0, 1.0);
    const SingleChannelImage<T>& mask = roots->mask();
    const SingleChannelImage<T>& edges = roots->edges();

    this->checkAbort();
    this->reportProgress(0.03);
    if (cx.input)
        out.copyOverlapFrom(*cx.input);
    const double length = roots->hairLength();
    if (!cx.input || !(length > 0.0))
        return;
    const Image<T>& input = *cx.input;

    const bool seamless = getBoolParameter(p, SeamlessTile);
    const int seed = getIntParameter(p, RandomSeed);
    // A cell under one pixel gives the noise nothing to interpolate.
    const double waveSpacing =
        std::max(1.0, double(scaledValueToPixels(cx.wholeImageBounds, 1.0f, parameterScaleFactor(WaveSpacing),
                                                 parseScaledValue(getStringParameter(p, WaveSpacing)))));
    const double waveAmplitude = getIntParameter(p, WaveStrength) * 0.01 * 180.0 * kDegreesToRadians;
    const NoiseField<double> waves(CellSize{waveSpacing, waveSpacing}, waveAmplitude, seed, scale, seamless,
                                   TileSize{cx.maskRect.width(), cx.maskRect.height()}, true);
    const double widthBase = strandWidthBase(p, cx.wholeImageBounds, scale);
    const double softnessBase = strandSoftnessBase(p, cx.wholeImageBounds, scale);
    const double shade = clampValue(getIntParameter(p, ShadowStrength) * 0.01, 0.0, 1.0);
    const double mainAngle = getIntParameter(p, MainHairDirection) * kDegreesToRadians;
    const Vector2<double> mainDirection = polarToVector(1.0, mainAngle);

    LightingValue lighting(getStringParameter(p, Lighting));
    lighting.setHighlightSize((lighting.inclination / 90.0 * 100.0 + lighting.highlightSize) * 0.5);
    const LightSource<double> light(lighting, out.format);

    const PixelFormat plain = PixelFormat::make(out.format.mode, out.format.colourChannels, false);
    Pixel<T> black(plain), white(plain), base(plain);
    setGray(black, 0);
    setGray(white, full);
    VTColor baseColor;
    colorFromString(baseColor, getStringParameter(p, BaseColor));
    fillColor(baseColor, base);

    // Roots farther from the part than a strand reaches paint nothing here (the part's fur layer clips).
    const FurReach area =
        furReach(out.bounds(), input.bounds(), furShapeBounds(cx), length, 0.1 * widthBase, seamless);

    const bool patterned = getIntParameter(p, PatternType) != OriginalImage;
    const Image<T>* coat = nullptr;
    std::unique_ptr<Image<T>> ownCoat;
    // Without a coat rectangle nothing of the shape is near: no root is kept, no pixel coated.
    if (patterned && !area.coat.isEmpty()) {
        // The coat is read only at the roots that reach the part. Its blur is recursive, so the
        // coat image extends far enough beyond them that its edge no longer shows there.
        coat = m_coat.get();
        if (!coat || !area.coat.isInside(coat->bounds())) {
            ownCoat = std::make_unique<Image<T>>(coatFormat(input.format), area.coat);
            drawPattern(cx, sink, input, mask, *ownCoat);
            coat = ownCoat.get();
        }
        applyPattern(cx, out, *coat, cx.scaledMaskRect);
    }
    const Image<T>& source = coat ? *coat : input;

    // Only the part is composited, so strands are drawn onto a layer over the part alone. Unless
    // fur may lie outside the selection, the mask clears the layer beyond the mask's bounds, and
    // the layer stops there.
    const bool drawsOutside = getBoolParameter(p, DrawsOutsideSelection);
    const Rect furRect = drawsOutside ? out.bounds() : Rect::intersected(out.bounds(), mask.bounds());
    if (furRect.isEmpty()) {
        this->reportProgress(1.0);
        return;
    }
    const PixelFormat furFormat = withAlpha(out.format);
    Image<T> fur(furFormat, furRect);
    fur.fillRect(T(0), fur.bounds());

    StrandPainter<T> painter;
    painter.target = &fur;
    painter.wrap = seamless;
    painter.tileRect = cx.scaledMaskRect;
    painter.lightColour = Pixel<T>(plain);
    for (int i = 0; i < plain.colourChannels && i < light.color.format.colourChannels; ++i)
        painter.lightColour.colorSamples()[i] =
            static_cast<T>(clampValue(light.color.colorSamples()[i], 0.0, 1.0) * full);
    Vector2<double> toLight(light.lightVector[0], light.lightVector[1]);
    painter.lightDirection = toLight.normalize();
    painter.lightExponent = light.exponent;
    painter.lightIntensity = light.intensity;
    painter.step = 1.0;
    painter.width = 0.1 * widthBase;
    painter.edgeSoftness = 0.1 * softnessBase;
    painter.rootFadeLength = 0.3 * length;
    painter.shadeLength = 0.7 * length;
    painter.rootShade = shade;
    painter.tipFadeLength = 0.2 * length;
    painter.length = length;
    const double stiffness = getIntParameter(p, Stiffness) * 0.01;
    painter.drift = mainDirection * (0.1 * painter.step * (1.0 - stiffness) * 55.0 / length);

    const double slope = roots->edgeSlope();
    const double edgeCover = getIntParameter(p, EdgeCover) * 0.01;
    StrandRootList kept;
    // Only roots whose strands can reach the layer paint anything on it.
    const Rect rootRect =
        furRect == out.bounds()
            ? area.roots
            : furReach(furRect, input.bounds(), furShapeBounds(cx), length, 0.1 * widthBase, seamless).roots;
    roots->rootsIn(rootRect, kept);
    this->reportProgress(0.4);

    // Strands wait in a batch, each with its colour, so that the painter traces several at once.
    using Strand = typename StrandPainter<T>::Strand;
    constexpr std::size_t batchSize = StrandPainter<T>::kBatch;
    std::vector<Pixel<T>> colours(batchSize, Pixel<T>(furFormat));
    Strand batch[batchSize];
    std::size_t waiting = 0;
    const auto add = [&](const Pixel<T>& colour, const Vector2<double>& at,
                         const Vector2<double>& direction) {
        if (waiting == batchSize) {
            painter.paintStrands(batch, waiting);
            waiting = 0;
        }
        colours[waiting] = colour;
        batch[waiting] = Strand{&colours[waiting], at, direction};
        ++waiting;
    };

    Pixel<T> colour(furFormat);
    colour.setOpaque();
    const std::size_t n = kept.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k % 200 == 0) {
            this->reportProgress(0.4 + 0.6 * double(k) / double(n));
            this->checkAbort();
        }
        const StrandRoot& root = kept[k];
        Pixel<T> at(source.format);
        at.attach(const_cast<T*>(source.pixelPtr(root.x, root.y)));
        copySamples(colour, at);
        if (patterned && root.jitter != 0.0) {
            double j = root.jitter;
            if (root.speckled) {
                j *= 0.5;
                blendToward(std::fabs(j), colour, j > 0.0 ? white : black, colour);
            } else {
                blendToward(std::fabs(j), colour, base, colour);
            }
        }
        const double x = root.x, y = root.y;
        const Vector2<double> d = polarToVector(1.0, waves.valueAtPoint(x, y) + mainAngle);
        add(colour, {x, y}, d);
        if (seamless || !root.edgeStrand)
            continue;
        const double gx = double(edges.at(root.x + 1, root.y)) - double(edges.at(root.x - 1, root.y));
        const double gy = double(edges.at(root.x, root.y + 1)) - double(edges.at(root.x, root.y - 1));
        const double m = std::sqrt(gx * gx + gy * gy);
        if (!(m > 0.02 * slope))
            continue;
        const double e = clampValue(m / slope, 0.0, 1.0);
        const Vector2<double> outward(-gx / m, -gy / m);
        const Vector2<double> turned(0.86603 * outward.x + 0.5 * outward.y,
                                     -0.5 * outward.x + 0.86603 * outward.y);
        Vector2<double> d2 = d + (turned - d) * (e * edgeCover);
        add(colour, {x, y}, d2.normalize());
    }
    painter.paintStrands(batch, waiting);

    if (!drawsOutside)
        maskFur(furRect, fur, mask);
    compositeFur(furRect, fur, out);
    this->reportProgress(1.0);
}

template <class T> void AnimalFurRootTask<T>::run() {
    if (m_cache && this->context)
        m_cache->obtain(*this->context, this->sink.get());
}

template <class T> void AnimalFurCoatTask<T>::run() {
    if (!m_coats || !this->context)
        return;
    const RenderContext<T>& cx = *this->context;
    const ParameterMap& p = *cx.parameters;
    if (!cx.input || !cx.output || getIntParameter(p, PatternType) == OriginalImage)
        return;
    const Image<T>& input = *cx.input;
    const Rect tile = cx.output->bounds();
    const double scale = furScale(cx.inverseScale);
    // What the root set holds too, worked out here so as not to wait for it.
    const double length = hairLengthPixels(p, cx.wholeImageBounds, scale);
    if (!(length > 0.0))
        return;
    const double widthBase = strandWidthBase(p, cx.wholeImageBounds, scale);
    const FurReach area = furReach(tile, input.bounds(), furShapeBounds(cx), length, 0.1 * widthBase,
                                   getBoolParameter(p, SeamlessTile));
    if (area.coat.isEmpty())
        return;
    const auto mask = selectionMask(cx.scaledMask, Rect::intersected(cx.scaledMaskRect, area.coat));

    auto coat = std::make_shared<Image<T>>(coatFormat(input.format), area.coat);
    // Every band draws all marks clipped to itself, which gives each pixel what one whole draw gives
    // it; many thin bands even out the marks' uneven cost.
    const RectList bands = area.coat.splitIntoStrips(std::max(1, ParallelParts::defaultPartCount() * 6));
    ParallelParts::forEachRect(bands, [&](const Rect& band) {
        Image<T> view(*coat, band);
        animalFurCoatMarks(cx, input, *mask, view);
    });
    this->reportProgress(0.8);
    animalFurCoatBlur(cx, this->sink.get(), *coat, 0.8, 1.0);
    m_coats->put(tile, std::move(coat));
}

template class AnimalFurRenderStageTask<uchar>;
template class AnimalFurRenderStageTask<ushort>;
template class AnimalFurRootTask<uchar>;
template class AnimalFurRootTask<ushort>;
template class AnimalFurCoatTask<uchar>;
template class AnimalFurCoatTask<ushort>;

} // namespace lustrane
