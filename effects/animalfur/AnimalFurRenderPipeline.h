#pragma once

#include "effects/animalfur/AnimalFurRenderStage.h"
#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// Two stages: the walk over the whole shape (once per render) beside the coat of each tile,
// then the fur of each tile. What the first leaves for the second lives in the render's slots,
// never here, so renders of one pipeline may run at the same time.
template <class T> class AnimalFurRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit AnimalFurRenderPipeline(Filter* filter) : EffectRenderPipeline<T>(filter) {}

    void buildStages(const ParameterMap& parameters) override;
};

extern template class AnimalFurRenderPipeline<uchar>;
extern template class AnimalFurRenderPipeline<ushort>;

} // namespace lustrane
