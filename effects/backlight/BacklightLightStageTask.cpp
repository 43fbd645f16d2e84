#include "effects/backlight/BacklightLightStageTask.h"

#include "effects/backlight/BacklightRenderPipeline.h"

namespace lustrane {

template <class T> void BacklightLightStageTask<T>::run() {
    const auto* stage = static_cast<const BacklightLightStage<T>*>(this->stage);
    // Later tiles of the render find the light built for the same shape.
    BacklightRenderLight& made = this->template renderSlot<BacklightRenderLight>();
    if (!made.light)
        made.light = std::make_unique<BacklightLight>(stage->blur(), stage->spare());
    made.light->build(*this->context, this->sink.get());
}

template class BacklightLightStageTask<uchar>;
template class BacklightLightStageTask<ushort>;

} // namespace lustrane
