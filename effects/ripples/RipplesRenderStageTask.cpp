#include "effects/ripples/RipplesRenderStageTask.h"

#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/ripples/RipplesHeightField.h"
#include "effects/ripples/RipplesRenderPipeline.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/RipplesShading.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// On a layer whose transparency is the selection, no pixel gets more opaque than the picture.
template <class T> void clipAlpha(Image<T>& out, const Image<T>& source, const Rect& R) {
    if (!out.format.hasAlpha || !source.format.hasAlpha)
        return;
    const Rect r = Rect::intersected(R, source.bounds());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            T& a = out.pixelPtr(x, y)[out.format.alphaIndex()];
            a = std::min(a, source.pixelPtr(x, y)[source.format.alphaIndex()]);
        }
}

} // namespace

template <class T> void RipplesRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const RipplesSettings& s = renderSettings<RipplesSettings>(cx);
    Image<T>& out = *this->outputView;
    if (!cx.input)
        return;
    const Image<T>& source = *cx.input;
    const Rect R = Rect::intersected(s.coversEverything() ? out.bounds() : cx.scaledMaskRect, out.bounds());
    if (R.isEmpty())
        return;
    const std::shared_ptr<SingleChannelImage<T>> mask = makeSelectionMask<T>(cx.scaledMask, source.bounds());
    SingleChannelImage<double> heights(R.inflated(2));
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    buildRipplesHeights(s, cx.maskRect, *mask, heights, abort, this->sinkPointer());
    // A shifted sample point reads the coverage where it lands, which may lie in a neighbour's part.
    const int reach = static_cast<int>(std::ceil(ripplesLargestShift(heights, R, s.refraction))) + 2;
    SingleChannelImage<T> coverage(Rect::united(Rect::intersected(R.inflated(reach), source.bounds()), R));
    fillRipplesCoverage(s, *mask, coverage);

    const LightSource<double> light(s.lighting, source.format);
    // A map that cannot be read (deleted, never installed) shades as no map: the loader's
    // stand-in of zeros would turn the whole reflection black.
    PreparedReflectionMapPtr map = renderReflectionMap(cx, RipplesRenderPipeline<T>::kMapKey);
    if (!map->loadError.isEmpty())
        map = noReflectionMap();
    RipplesShading<T> shading;
    shading.source = &source;
    shading.mask = &coverage;
    shading.output = &out;
    shading.heights = &heights;
    shading.light = &light;
    shading.maxHeight = s.maxHeight();
    shading.refraction = s.refraction;
    shading.maskedOutput = !cx.transparencyIsMask || s.generator == RipplesFilter::kSelectionEdge;
    shading.reflect = map->levelCount > 0;
    shading.reflectionCoverage = s.map.strength / 100.0;
    shading.map = map.get();
    shading.render(R, abort, this->sinkPointer(), 0.4, 1.0);
    if (s.generator != RipplesFilter::kSelectionEdge && cx.transparencyIsMask && !s.drawOutside)
        clipAlpha(out, source, R);
}

template class RipplesRenderStageTask<uchar>;
template class RipplesRenderStageTask<ushort>;

} // namespace lustrane
