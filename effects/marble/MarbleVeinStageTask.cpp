/*
 * Builds the Fractured style's veins and keeps them in a render slot, from which the render
 * stage's tasks read them.
 */
#include "effects/marble/MarbleVeinStageTask.h"

#include "effects/frame/SettingsRenderStage.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/marble/MarbleSettings.h"
#include "effects/marble/MarbleVeins.h"

namespace lustrane {

template <class T> void MarbleVeinStageTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    const MarbleSettings& s = renderSettings<MarbleSettings>(cx);
    if (s.style != MarbleFilter::kFractured || s.scaledImageBounds.isEmpty())
        return;
    MarbleVeins& veins = this->template renderSlot<MarbleVeins>();
    // A set glow marks veins already built for this render.
    if (veins.glow)
        return;
    // Built aside and moved in last, so the slot shows no half-finished veins.
    MarbleVeins built;
    built.build(s, abortTesterOrNever(cx.abortTester), this->sink.get());
    veins = std::move(built);
}

template class MarbleVeinStageTask<uchar>;
template class MarbleVeinStageTask<ushort>;

} // namespace lustrane
