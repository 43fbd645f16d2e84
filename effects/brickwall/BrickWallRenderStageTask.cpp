/*
 * Renders one task's part of the wall row by row. BrickWallRows makes a row's heights and colours,
 * BrickWallShading shades the row above from them, and TextureFinish completes that row at once.
 * Rows must be visited from top to bottom.
 */
#include "effects/brickwall/BrickWallRenderStageTask.h"

#include "effects/brickwall/BrickWallRenderPipeline.h"
#include "effects/brickwall/BrickWallRows.h"
#include "effects/brickwall/BrickWallShading.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"

namespace lustrane {

template <class T> void BrickWallRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Rect area = Rect::intersected(cx.scaledMaskRect, out.bounds());
    // Each shaded row is finished while it is in cache, the rest of the part at the end.
    const TextureFinish<T> finish(cx, out);
    if (!area.isEmpty()) {
        const BrickWallSettings& s = renderSettings<BrickWallSettings>(cx);
        BrickWallRows<T> rows(s, cx, out.format, area);
        BrickWallShading<T> shading(s, out.format, rows.profile().maxHeight);
        const Rect& grown = rows.grown();
        for (int y = grown.top; y < grown.bottom; ++y) {
            this->checkAbort();
            rows.heightsAndColours(y);
            // Shading a row needs the heights below it, so it lags by one: with area.top at 10,
            // row 10 is shaded when y is 11.
            if (y > area.top) {
                shading.shade(rows, y - 1, out);
                finish.applyRow(out, y - 1, area.left, area.right);
            }
            this->reportProgress(double(y - grown.top + 1) / grown.height());
        }
    }
    // Also runs when the area is empty, since the rest of the part still needs finishing.
    finish.applyAround(out, area);
}

template class BrickWallRenderStageTask<uchar>;
template class BrickWallRenderStageTask<ushort>;

} // namespace lustrane
