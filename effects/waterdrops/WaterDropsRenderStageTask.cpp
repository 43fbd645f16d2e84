#include "effects/waterdrops/WaterDropsRenderStageTask.h"

#include "effects/frame/BiasCurve.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/waterdrops/WaterDropsDistanceTransforms.h"
#include "effects/waterdrops/WaterDropsRenderPipeline.h"
#include "effects/waterdrops/WaterDropsShading.h"
#include "image/ParallelParts.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/geometry/BalancedParts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace lustrane {

namespace {

struct NoProgress : ProgressUpdateSink {
    void update(double) override {}
};

// The water's height in render pixels over the coverage: a quarter circle up from each rim,
// smoothed inside the drops, where the blurred profile takes over from the crisp one.
template <class T>
void waterSurface(const SingleChannelImage<T>& coverage, float I, bool transparency,
                  WaterDropsBlurFunction blur, const AbortTester& abort, SingleChannelImage<float>& heights,
                  SingleChannelImage<float>& depths,
                  std::shared_ptr<typename DistanceTransform<T, float>::ScratchStore> scratch) {
    const Rect& r = heights.bounds();
    // No fill first: the transform sets every pixel of both, on the pool, so that the fresh
    // pages fault in there rather than on this thread alone.
    NoProgress progress;
    {
        WaterDropsShapeDistanceTransform<T> shape(heights, depths, transparency ? 1.0f : 0.0f);
        shape.setConcurrentHooks(true); // each hook writes its own pixel
        shape.setScratchStore(std::move(scratch));
        shape.initialize(coverage, I, r, SampleTraits<T>::full / 2.0f);
        shape.compute(abort, &progress);
    }
    SingleChannelImage<float> blurred(r);
    ParallelParts::forEachPart(r, [&](const Rect& part) {
        for (int y = part.top; y < part.bottom; ++y)
            std::copy(&heights.at(part.left, y), &heights.at(part.left, y) + part.width(),
                      &blurred.at(part.left, y));
    });
    // An aborted blur ends the render as aborted, a failed one as failed.
    throwOnRenderResult(blur(blurred, 0.1f * I, abort, false, &progress, 0.0, 1.0, 0));
    BiasCurve<float> rims;
    rims.set(0.15f, 0.5f);
    ParallelParts::forEachPart(r, [&](const Rect& part) {
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                const float w = rims.apply(std::min(std::max(depths.at(x, y) * (1 / I), 0.0f), 1.0f));
                float& h = heights.at(x, y);
                h = (h + (blurred.at(x, y) - h) * w) * I;
            }
    });
}

} // namespace

template <class T> void WaterDropsRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const WaterDropsLayoutSlot<T>* made = this->template findRenderSlot<WaterDropsLayoutSlot<T>>();
    if (!cx.input || !made || !made->layout)
        return;
    const WaterDropsLayout<T>& layout = *made->layout;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    const WaterDropsSettings& s = renderSettings<WaterDropsSettings>(cx);
    const float I = s.riseDepth(cx.inverseScale);
    // The surface covers the selection's rectangle whatever the tile: the first tile makes it for
    // all. Tiles run one after another, each as one task, so no other task waits on the lock.
    WaterDropsSurface& surface = this->template renderSlot<WaterDropsSurface>();
    {
        const std::lock_guard<std::mutex> lock(surface.mutex);
        if (!surface.heights) {
            const Rect area = cx.scaledMaskRect.inflated(static_cast<int>(std::ceil(I)));
            auto heights = std::make_unique<SingleChannelImage<float>>(area);
            auto depths = std::make_unique<SingleChannelImage<float>>(area);
            SingleChannelImage<T> coverage(area);
            const std::shared_ptr<SingleChannelImage<T>> mask =
                makeSelectionMask<T>(cx.scaledMask, cx.input->bounds());
            // One task per tile: its per-pixel passes are split over the pool instead.
            ParallelParts::forEachPart(
                area, [&](const Rect& part) { layout.coverage(coverage, mask.get(), abort, part); });
            this->reportProgress(0.5);
            const auto* stage = static_cast<const WaterDropsRenderStage<T>*>(this->stage);
            waterSurface(coverage, I, cx.transparencyIsMask, stage->blur(), abort, *heights, *depths,
                         made->scratch);
            surface.depths = std::move(depths);
            surface.heights = std::move(heights);
        }
    }
    this->reportProgress(0.8);
    const SingleChannelImage<float>& heights = *surface.heights;
    const SingleChannelImage<float>& depths = *surface.depths;
    const WaterDropsShading<T> shading(s, *cx.input, heights, depths, I, cx.transparencyIsMask);
    // Parts of about equal work: water is shaded only over the surface, the rest only copied.
    const Rect wet = heights.bounds();
    const RectList parts =
        BalancedParts::split(out.bounds(), ParallelParts::defaultPartCount(), [&](const Rect& part) {
            const Rect shaded = Rect::intersected(part, wet);
            return double(shaded.width()) * double(shaded.height()) +
                   0.1 * double(part.width()) * double(part.height());
        });
    ParallelParts::forEachRect(parts, [&](const Rect& part) { shading.shade(out, part, abort); });
    this->reportProgress(1.0);
}

template class WaterDropsRenderStageTask<uchar>;
template class WaterDropsRenderStageTask<ushort>;

} // namespace lustrane
