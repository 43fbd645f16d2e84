#pragma once

#include "effects/animalfur/AnimalFurCoatCache.h"
#include "effects/animalfur/AnimalFurRenderStage.h"
#include "effects/animalfur/AnimalFurRootCache.h"
#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// Two stages: the walk over the whole shape (once per render) beside the coat of each tile,
// then the fur of each tile.
template <class T> class AnimalFurRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit AnimalFurRenderPipeline(Filter* filter) : EffectRenderPipeline<T>(filter) {}

    void buildStages(const ParameterMap& parameters) override;

    AnimalFurRootCache<T>& rootCache() { return m_roots; }

private:
    AnimalFurRootCache<T> m_roots;
    AnimalFurCoatCache<T> m_coats;
};

extern template class AnimalFurRenderPipeline<uchar>;
extern template class AnimalFurRenderPipeline<ushort>;

} // namespace lustrane
