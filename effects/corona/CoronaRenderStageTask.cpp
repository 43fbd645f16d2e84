/*
 * Composites the corona into one task's output view from intensity fields made earlier in the
 * render. The settings choose between two paths: the shared list of part fields, laid one after
 * another in list order, or the single field of the tile. Both paths end in the same compositing
 * call and write to the same output image.
 */
#include "effects/corona/CoronaRenderStageTask.h"

#include "effects/corona/CoronaPasses.h"
#include "effects/corona/CoronaRenderPipeline.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TileField.h"
#include "image/ProgressRange.h"

namespace lustrane {

template <class T> const CoronaSettings& CoronaRenderStageTask<T>::settings() const {
    return renderSettings<CoronaSettings>(this->renderContext());
}

template <class T> void CoronaRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    if (!this->outputView)
        return;
    const CoronaSettings& s = settings();
    ProgressUpdateSink* sink = this->sinkPointer();
    Image<T>& out = *this->outputView;

    const CoronaShared<T>& shared = coronaShared(context, s, sink);
    if (s.radiate) {
        // Each part over the result of the ones before it.
        for (const CoronaComponentField& part : shared.components) {
            // A part's field covers only its own rectangle, which may miss this task's output
            // altogether; such a part is skipped.
            const Rect r = Rect::intersected(part.intensity->bounds(), out.bounds());
            if (!r.isEmpty())
                compositeCorona(shared, context, s, *part.intensity, shared.behind, out, r, sink, 0.9, 1.0);
        }
    } else {
        const auto& field = tileField<CoronaCentreField>(context, sink).intensity;
        // The compositing call needs a field by reference. One zero pixel serves when the tile has
        // none, because intensity counts as 0 outside a field.
        SingleChannelImage<float> none(Rect(0, 0, 1, 1));
        none.fill(0.0f);
        compositeCorona(shared, context, s, field ? *field : none,
                        s.maskSelection && context.transparencyIsMask, out, out.bounds(), sink, 0.8, 1.0);
    }
    if (sink)
        sink->update(1.0);
}

template class CoronaRenderStageTask<uchar>;
template class CoronaRenderStageTask<ushort>;

} // namespace lustrane
