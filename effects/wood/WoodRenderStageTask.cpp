/*
 * Runs the two passes of a tile row by row. Ring tasks write ring and height values into the
 * buffers shared through the render slots; shading tasks read them to write the output, then run
 * the finish over each row. Both passes check for an abort before a row and report the share done
 * after it.
 */
#include "effects/wood/WoodRenderStageTask.h"

#include "effects/frame/TextureFinish.h"
#include "effects/wood/WoodRenderData.h"
#include "effects/wood/WoodShading.h"

namespace lustrane {

template <class T> void WoodRingStageTask<T>::run() {
    const WoodRenderData* data = this->template findRenderSlot<WoodRenderData>();
    // The stage made the rings on the driver's thread; each task fills its own rows.
    WoodRings* rings = this->context->renderSlots->template findMutable<WoodRings>();
    if (!data || !data->pattern || !rings || m_rows.isEmpty())
        return;
    for (std::int32_t y = m_rows.top; y < m_rows.bottom; ++y) {
        this->checkAbort();
        // Both vectors are laid out alike, so one index serves the row's start in each.
        const std::size_t i = rings->index(m_rows.left, y);
        data->pattern->ringRow(y, m_rows.left, m_rows.right, &rings->ring[i], &rings->height[i]);
        this->reportProgress(double(y - m_rows.top + 1) / m_rows.height());
    }
}

template <class T> void WoodRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const WoodRenderData* data = this->template findRenderSlot<WoodRenderData>();
    const WoodRings* rings = this->template findRenderSlot<WoodRings>();
    const Rect area = Rect::intersected(cx.scaledMaskRect, out.bounds());
    const TextureFinish<T> finish(cx, out);
    if (!area.isEmpty() && data && data->pattern && rings) {
        WoodShading<T> shading(*data->pattern, out.format, cx.wholeImageBounds, cx.inverseScale);
        for (std::int32_t y = area.top; y < area.bottom; ++y) {
            this->checkAbort();
            shading.shadeRow(*rings, y, area.left, area.right, out);
            // The finish works on the row just shaded, so it has to come second.
            finish.applyRow(out, y, area.left, area.right);
            this->reportProgress(double(y - area.top + 1) / area.height());
        }
    }
    // Stands outside the test, so it also runs when the tile misses the mask or the pattern or
    // rings are absent.
    finish.applyAround(out, area);
}

template class WoodRingStageTask<uchar>;
template class WoodRingStageTask<ushort>;
template class WoodRenderStageTask<uchar>;
template class WoodRenderStageTask<ushort>;

} // namespace lustrane
