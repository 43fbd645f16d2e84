#include "effects/animalfur/AnimalFurRenderStageTask.h"

#include "effects/animalfur/AnimalFurRenderSlots.h"
#include "effects/animalfur/AnimalFurSettings.h"
#include "effects/animalfur/AnimalFurStrandJob.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/StrandPainter.h"
#include "effects/animalfur/patterns/AnimalFurPatternDispatch.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "filter/values/VTColor.h"
#include "image/ParallelParts.h"
#include "image/PixelOperations.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/shading/LightSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

// The output's layout with an alpha channel.
PixelFormat withAlpha(const PixelFormat& f) {
    return f.hasAlpha ? f : PixelFormat::make(f.mode, f.colourChannels, true);
}

// The painter's settings for the strands of a render lit by light; seamless strands wrap in wrapRect.
template <class T>
void setUpPainter(StrandPainter<T>& painter, const AnimalFurSettings& s, const LightSource<double>& light,
                  const PixelFormat& plain, const Rect& wrapRect) {
    painter.wrap = s.seamless;
    painter.tileRect = wrapRect;
    painter.lightColour = Pixel<T>(plain);
    for (int i = 0; i < plain.colourChannels && i < light.color.format.colourChannels; ++i)
        painter.lightColour.colorSamples()[i] =
            static_cast<T>(clampValue(light.color.colorSamples()[i], 0.0, 1.0) * SampleTraits<T>::full);
    Vector2<double> toLight(light.lightVector[0], light.lightVector[1]);
    painter.lightDirection = toLight.normalize();
    painter.lightExponent = light.exponent;
    painter.lightIntensity = light.intensity;
    painter.step = 1.0;
    painter.width = s.strandWidth;
    painter.edgeSoftness = s.edgeSoftness;
    const double length = s.hairLength;
    painter.rootFadeLength = 0.3 * length;
    painter.shadeLength = 0.7 * length;
    painter.rootShade = s.rootShade;
    painter.tipFadeLength = 0.2 * length;
    painter.length = length;
    painter.drift =
        polarToVector(1.0, s.mainAngle) * (0.1 * painter.step * (1.0 - s.stiffness) * 55.0 / length);
}

} // namespace

template <class T> void AnimalFurRenderStageTask<T>::run() {
    paintPart();
    // Done with its own part, the thread takes over halves of parts still being painted.
    if (m_share)
        m_share->help();
}

template <class T> void AnimalFurRenderStageTask<T>::paintPart() {
    const RenderContext<T>& cx = this->renderContext();
    const AnimalFurSettings& s = renderSettings<AnimalFurSettings>(cx);
    Image<T>& out = *this->outputView;

    // The whole-shape part of the work, shared with every other task of the render.
    std::shared_ptr<const AnimalFurRootSet<T>> roots = m_roots;
    if (!roots)
        roots = std::make_shared<const AnimalFurRootSet<T>>(cx, s, nullptr, 0.0, 1.0);

    this->checkAbort();
    this->reportProgress(0.03);
    if (cx.input)
        out.copyOverlapFrom(*cx.input);
    if (!cx.input || !(s.hairLength > 0.0))
        return;

    // Roots farther from the part than a strand reaches paint nothing here (the part's fur layer clips).
    const Rect* wrapTile = s.seamless ? &cx.scaledMaskRect : nullptr;
    const FurReach area =
        furReach(out.bounds(), cx.input->bounds(), furShapeBounds(cx), s.hairLength, s.strandWidth, wrapTile);
    const std::shared_ptr<const Image<T>> coat = s.patterned ? coatOver(area.coat, roots->mask()) : nullptr;
    if (coat)
        applyPatternImage(cx, out, *coat, cx.scaledMaskRect);

    // Only the part is composited, so strands are drawn onto a layer over the part alone. Unless
    // fur may lie outside the selection, the mask clears the layer beyond the mask's bounds, and
    // the layer stops there.
    const Rect furRect =
        s.drawsOutside ? out.bounds() : Rect::intersected(out.bounds(), roots->mask().bounds());
    if (furRect.isEmpty()) {
        this->reportProgress(1.0);
        return;
    }
    // Only roots whose strands can reach the layer paint anything on it.
    const RectList rootRects =
        furRect == out.bounds()
            ? area.roots
            : furReach(furRect, cx.input->bounds(), furShapeBounds(cx), s.hairLength, s.strandWidth, wrapTile)
                  .roots;
    const std::shared_ptr<AnimalFurStrandJob<T>> job = strandJob(furRect, rootRects, roots, coat);
    this->reportProgress(0.4);

    // Without a board the part is painted alone.
    std::unique_ptr<StrandWorkShare> alone;
    StrandWorkShare* board = m_share.get();
    if (!board) {
        alone = std::make_unique<StrandWorkShare>(0, 0);
        board = alone.get();
    }
    job->board = board;
    const StrandWorkShare::SharePtr own = board->open(job, furRect, 0, job->kept.size(), m_share != nullptr);
    job->ownShare = own.get();
    job->paint(own);
    this->reportProgress(1.0);
}

template <class T>
std::shared_ptr<const Image<T>> AnimalFurRenderStageTask<T>::coatOver(const Rect& area,
                                                                      const SingleChannelImage<T>& mask) {
    // Without a coat rectangle nothing of the shape is near: no root is kept, no pixel coated.
    if (area.isEmpty())
        return nullptr;
    // The coat is read only at the roots that reach the part. Its blur is recursive, so the
    // coat image extends far enough beyond them that its edge no longer shows there.
    if (m_coat && area.isInside(m_coat->bounds()))
        return m_coat;
    const RenderContext<T>& cx = this->renderContext();
    auto own = std::make_shared<Image<T>>(coatFormat(cx.input->format), area);
    animalFurPattern(cx, renderSettings<AnimalFurSettings>(cx).coat, this->sinkPointer(), *cx.input, mask,
                     *own, 0.03, 0.2);
    return own;
}

template <class T>
std::shared_ptr<AnimalFurStrandJob<T>>
AnimalFurRenderStageTask<T>::strandJob(const Rect& furRect, const RectList& rootRects,
                                       const std::shared_ptr<const AnimalFurRootSet<T>>& roots,
                                       const std::shared_ptr<const Image<T>>& coat) {
    const RenderContext<T>& cx = this->renderContext();
    const AnimalFurSettings& s = renderSettings<AnimalFurSettings>(cx);
    const Image<T>& out = *this->outputView;
    const PixelFormat plain = PixelFormat::make(out.format.mode, out.format.colourChannels, false);
    auto job = std::make_shared<AnimalFurStrandJob<T>>(furRect, withAlpha(out.format), plain);
    job->fur.fillRect(T(0), job->fur.bounds());
    setUpPainter(job->painter, s, LightSource<double>(s.lighting, out.format), plain, cx.scaledMaskRect);
    // Every share paints with a copy of the painter: the copies start with its tables.
    job->painter.wrapShape = &roots->mask();
    job->painter.prepare();
    roots->rootsIn(rootRects, job->kept);

    setGray(job->black, 0);
    setGray(job->white, SampleTraits<T>::full);
    s.baseColor.fillPixel(job->base);
    job->context = &cx;
    job->sink = this->sink;
    job->roots = roots;
    job->out = this->outputView;
    job->source = coat ? coat : cx.input;
    job->waves = std::make_shared<const NoiseField<double>>(
        CellSize{s.waveSpacing, s.waveSpacing}, s.waveAmplitude, s.seed, s.scale, s.seamless,
        TileSize{cx.maskRect.width(), cx.maskRect.height()}, true);
    job->patterned = s.patterned;
    job->drawsOutside = s.drawsOutside;
    job->seamless = s.seamless;
    job->mainAngle = s.mainAngle;
    job->edgeSlope = roots->edgeSlope();
    job->edgeCover = s.edgeCover;
    job->inputBounds = cx.input->bounds();
    job->shape = furShapeBounds(cx);
    job->wrapTile = cx.scaledMaskRect;
    job->length = s.hairLength;
    job->strandWidth = s.strandWidth;
    return job;
}

template <class T> void AnimalFurRootTask<T>::run() {
    if (!this->context)
        return;
    AnimalFurRenderRoots<T>& roots = this->template renderSlot<AnimalFurRenderRoots<T>>();
    if (!roots.set)
        roots.set = std::make_shared<const AnimalFurRootSet<T>>(
            *this->context, renderSettings<AnimalFurSettings>(*this->context), this->sink.get(), 0.0, 1.0);
    else if (this->sink)
        this->sink->update(1.0);
}

template <class T> void AnimalFurCoatTask<T>::run() {
    if (!this->context)
        return;
    const RenderContext<T>& cx = *this->context;
    const AnimalFurSettings& s = renderSettings<AnimalFurSettings>(cx);
    if (!cx.input || !cx.output || !s.patterned || !(s.hairLength > 0.0))
        return;
    const Image<T>& input = *cx.input;
    const Rect tile = cx.output->bounds();
    const FurReach area = furReach(tile, input.bounds(), furShapeBounds(cx), s.hairLength, s.strandWidth,
                                   s.seamless ? &cx.scaledMaskRect : nullptr);
    if (area.coat.isEmpty())
        return;
    AnimalFurTileCoat<T>& kept = this->template renderSlot<AnimalFurTileCoat<T>>();
    kept.tile = tile;
    AnimalFurSeamlessCoat<T>* whole =
        s.seamless ? &this->template renderSlot<AnimalFurSeamlessCoat<T>>() : nullptr;
    if (whole && whole->image && whole->image->bounds() == area.coat) {
        kept.image = whole->image;
        this->reportProgress(1.0);
        return;
    }
    const auto mask = makeSelectionMask(cx.scaledMask, Rect::intersected(cx.scaledMaskRect, area.coat));

    auto coat = std::make_shared<Image<T>>(coatFormat(input.format), area.coat);
    // Every band draws all marks clipped to itself, which gives each pixel what one whole draw gives
    // it; many thin bands even out the marks' uneven cost. Each band also sets up its own noise and
    // walks every mark, so a band is never thinner than a few rows: a preview's coat is a few
    // hundred rows high.
    constexpr int kLeastBandRows = 16;
    const int bandCount =
        std::min(ParallelParts::defaultPartCount() * 6, area.coat.height() / kLeastBandRows);
    const RectList bands = area.coat.splitIntoStrips(std::max(1, bandCount));
    // Where the marks lie is the same for every band: worked out once, each band only draws.
    const AnimalFurCoatLayout layout = animalFurCoatLayout(cx, s.coat);
    ParallelParts::forEachRect(bands, [&](const Rect& band) {
        Image<T> view(*coat, band);
        animalFurCoatMarks(cx, s.coat, input, *mask, view, &layout);
    });
    this->reportProgress(0.8);
    animalFurCoatBlur(cx, this->sink.get(), *coat, 0.8, 1.0);
    if (whole && area.coat == cx.scaledMaskRect)
        whole->image = coat;
    kept.image = std::move(coat);
}

template class AnimalFurRenderStageTask<uchar>;
template class AnimalFurRenderStageTask<ushort>;
template class AnimalFurRootTask<uchar>;
template class AnimalFurRootTask<ushort>;
template class AnimalFurCoatTask<uchar>;
template class AnimalFurCoatTask<ushort>;

} // namespace lustrane
