#include "effects/animalfur/AnimalFurRenderStageTask.h"

#include "effects/animalfur/AnimalFurCoatCache.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/AnimalFurPatternDispatch.h"
#include "effects/animalfur/AnimalFurRootCache.h"
#include "effects/animalfur/AnimalFurStrandJob.h"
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
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/fields/NoiseField.h"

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
// The output's layout with an alpha channel.
PixelFormat withAlpha(const PixelFormat& f) {
    return f.hasAlpha ? f : PixelFormat::make(f.mode, f.colourChannels, true);
}

} // namespace

template <class T> void AnimalFurRenderStageTask<T>::run() {
    paintPart();
    // Done with its own part, the thread takes over halves of parts still being painted.
    if (m_share)
        m_share->help();
}

template <class T> void AnimalFurRenderStageTask<T>::paintPart() {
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
    auto waves = std::make_shared<const NoiseField<double>>(
        CellSize{waveSpacing, waveSpacing}, waveAmplitude, seed, scale, seamless,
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

    // Roots farther from the part than a strand reaches paint nothing here (the part's fur layer clips).
    const FurReach area =
        furReach(out.bounds(), input.bounds(), furShapeBounds(cx), length, 0.1 * widthBase, seamless);

    const bool patterned = getIntParameter(p, PatternType) != OriginalImage;
    std::shared_ptr<const Image<T>> coat;
    // Without a coat rectangle nothing of the shape is near: no root is kept, no pixel coated.
    if (patterned && !area.coat.isEmpty()) {
        // The coat is read only at the roots that reach the part. Its blur is recursive, so the
        // coat image extends far enough beyond them that its edge no longer shows there.
        coat = m_coat;
        if (!coat || !area.coat.isInside(coat->bounds())) {
            auto own = std::make_shared<Image<T>>(coatFormat(input.format), area.coat);
            drawPattern(cx, sink, input, mask, *own);
            coat = std::move(own);
        }
        applyPattern(cx, out, *coat, cx.scaledMaskRect);
    }

    // Only the part is composited, so strands are drawn onto a layer over the part alone. Unless
    // fur may lie outside the selection, the mask clears the layer beyond the mask's bounds, and
    // the layer stops there.
    const bool drawsOutside = getBoolParameter(p, DrawsOutsideSelection);
    const Rect furRect = drawsOutside ? out.bounds() : Rect::intersected(out.bounds(), mask.bounds());
    if (furRect.isEmpty()) {
        this->reportProgress(1.0);
        return;
    }
    auto job = std::make_shared<AnimalFurStrandJob<T>>(furRect, withAlpha(out.format), plain);
    job->fur.fillRect(T(0), job->fur.bounds());

    StrandPainter<T>& painter = job->painter;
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

    // Only roots whose strands can reach the layer paint anything on it.
    const Rect rootRect =
        furRect == out.bounds()
            ? area.roots
            : furReach(furRect, input.bounds(), furShapeBounds(cx), length, 0.1 * widthBase, seamless).roots;
    roots->rootsIn(rootRect, job->kept);
    this->reportProgress(0.4);

    setGray(job->black, 0);
    setGray(job->white, full);
    VTColor baseColor;
    colorFromString(baseColor, getStringParameter(p, BaseColor));
    fillColor(baseColor, job->base);
    job->context = &cx;
    job->sink = this->sink;
    job->roots = roots;
    job->out = this->outputView;
    job->source = coat ? coat : cx.input;
    job->waves = std::move(waves);
    job->patterned = patterned;
    job->drawsOutside = drawsOutside;
    job->seamless = seamless;
    job->mainAngle = mainAngle;
    job->edgeSlope = roots->edgeSlope();
    job->edgeCover = getIntParameter(p, EdgeCover) * 0.01;
    job->inputBounds = input.bounds();
    job->shape = furShapeBounds(cx);
    job->length = length;
    job->strandWidth = 0.1 * widthBase;

    // Without a board the part is painted alone. A seamless strand wraps across the whole tile,
    // so its part is never halved.
    std::unique_ptr<StrandWorkShare> alone;
    StrandWorkShare* board = m_share.get();
    if (!board) {
        alone = std::make_unique<StrandWorkShare>(0, 0);
        board = alone.get();
    }
    job->board = board;
    const StrandWorkShare::SharePtr own =
        board->open(job, furRect, 0, job->kept.size(), m_share && !seamless);
    job->ownShare = own.get();
    job->paint(own);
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
