#pragma once

#include "effects/frame/EffectParameters.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/ReflectionMapStore.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Makes sure the render has the reflection map its parameter names, prepared
// in the output's pixel layout: taken from the pipeline's store when it was
// prepared for the same value and layout, else prepared and kept there. The
// render's tiles after the first find it in the render's slot.
template <class T> class SetupReflectionMapRenderStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// The set-up stage of the effects that shade with a reflection map: one task,
// no input, the weight its store gives. The store belongs to the pipeline and
// outlives the stage lists that buildStages makes.
template <class T>
class SetupReflectionMapRenderStage : public SetupRenderStage<T, SetupReflectionMapRenderStageTask<T>> {
public:
    SetupReflectionMapRenderStage(RenderPipeline<T>* pipeline, ReflectionMapStore& store)
        : SetupRenderStage<T, SetupReflectionMapRenderStageTask<T>>(pipeline), m_store(store) {}

    ReflectionMapStore& store() const { return m_store; }
    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return m_store.progressWeight();
    }

private:
    ReflectionMapStore& m_store;
};

template <class T> void SetupReflectionMapRenderStageTask<T>::run() {
    const RenderContext<T>* cx = this->context;
    if (!cx || !cx->output || !cx->parameters)
        return;
    ReflectionMapStore& store = static_cast<SetupReflectionMapRenderStage<T>*>(this->stage)->store();
    RenderReflectionMaps& maps = this->template renderSlot<RenderReflectionMaps>();
    // Every tile of a render shades with the map its first tile found, whatever another render
    // of the pipeline has left in the store since.
    if (maps.find(store.key()))
        return;
    const ReflectionMapValue value(getStringParameter(*cx->parameters, store.key()));
    const AbortTester& abortTester = abortTesterOrNever(cx->abortTester);
    maps.maps.emplace_back(store.key(),
                           store.obtain(value, cx->output->format, abortTester, this->sink.get()));
}

} // namespace lustrane
