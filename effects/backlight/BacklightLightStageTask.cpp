#include "effects/backlight/BacklightLightStageTask.h"

#include "effects/backlight/BacklightRenderPipeline.h"

namespace lustrane {

template <class T> void BacklightLightStageTask<T>::run() {
    auto* stage = static_cast<BacklightLightStage<T>*>(this->stage);
    stage->light().build(*this->context, this->sink.get());
}

template class BacklightLightStageTask<uchar>;
template class BacklightLightStageTask<ushort>;

} // namespace lustrane
