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
#include <cstring>
#include <vector>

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

// Rows of water made and shaded at a time where the heights allow it: their heights stay in
// the cache from being made to being shaded, and no tile-sized array is ever touched anew.
constexpr int kRipplesBandRows = 32;

// What every part of a task's water shares.
template <class T> struct RipplesPart {
    const RipplesSettings& s;
    const RenderContext<T>& cx;
    const Image<T>& source;
    Image<T>& out;
    const SingleChannelImage<T>& mask;
    const LightSource<double>& light;
    const ReflectionMapCache& map;
    const AbortTester& abort;
    ProgressUpdateSink* sink;

    // Shades part from heights over part grown by 2, with progress from … to of the task.
    void shade(const Rect& part, const SingleChannelImage<double>& heights, double from, double to) const {
        // A shifted sample point reads the coverage where it lands, which may lie in a neighbour's part.
        const int reach = static_cast<int>(std::ceil(ripplesLargestShift(heights, part, s.refraction))) + 2;
        SingleChannelImage<T> coverage(
            Rect::united(Rect::intersected(part.inflated(reach), source.bounds()), part));
        fillRipplesCoverage(s, mask, coverage);
        RipplesShading<T> shading;
        shading.source = &source;
        shading.mask = &coverage;
        shading.output = &out;
        shading.heights = &heights;
        shading.light = &light;
        shading.maxHeight = s.maxHeight();
        shading.refraction = s.refraction;
        shading.maskedOutput = !cx.transparencyIsMask || s.generator == RipplesFilter::kSelectionEdge;
        shading.reflect = map.levelCount > 0;
        shading.reflectionCoverage = s.map.strength / 100.0;
        shading.map = &map;
        shading.render(part, abort, sink, from, to);
    }
};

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
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    const LightSource<double> light(s.lighting, source.format);
    const PreparedReflectionMapPtr map = renderReflectionMap(cx, RipplesRenderPipeline<T>::kMapKey);
    const RipplesPart<T> part{s, cx, source, out, *mask, light, *map, abort, this->sinkPointer()};

    if (s.generator == RipplesFilter::kSelectionEdge) {
        // Distances to the selection's edge come from the whole part at once.
        SingleChannelImage<double> heights(R.inflated(2));
        buildRipplesHeights(s, cx.maskRect, *mask, heights, abort, part.sink);
        part.shade(R, heights, 0.4, 1.0);
    } else {
        const RippleHeights made(s, cx.maskRect);
        // A band's heights reach two rows into each neighbour: the four rows two bands share
        // move to the top of the storage rather than being made again.
        const std::int32_t width = R.width() + 4;
        std::vector<double> storage(static_cast<std::size_t>(width) * (kRipplesBandRows + 4));
        const auto view = [&](std::int32_t row, const Rect& rows) {
            return SingleChannelImage<double>(
                VTImageBuffer(reinterpret_cast<uchar*>(storage.data() + row * width),
                              width * std::int32_t(sizeof(double)), rows, sizeof(double), 1));
        };
        const int bands = (R.height() + kRipplesBandRows - 1) / kRipplesBandRows;
        for (int b = 0; b < bands; ++b) {
            const Rect band(R.left, R.top + b * kRipplesBandRows, R.right,
                            std::min(R.top + (b + 1) * kRipplesBandRows, R.bottom));
            const Rect grown = band.inflated(2);
            int ready = 0; // rows at the top of the storage already made
            if (b > 0) {
                std::memmove(storage.data(), storage.data() + kRipplesBandRows * width,
                             sizeof(double) * 4 * width);
                ready = 4;
            }
            SingleChannelImage<double> fresh =
                view(ready, Rect(grown.left, grown.top + ready, grown.right, grown.bottom));
            made.fill(fresh, abort, nullptr);
            part.shade(band, view(0, grown), double(b) / bands, double(b + 1) / bands);
        }
    }
    if (s.generator != RipplesFilter::kSelectionEdge && cx.transparencyIsMask && !s.drawOutside)
        clipAlpha(out, source, R);
}

template class RipplesRenderStageTask<uchar>;
template class RipplesRenderStageTask<ushort>;

} // namespace lustrane
