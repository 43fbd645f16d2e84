#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/lightning/LightningSettings.h"
#include "renderkit/raster/BoltGenerator.h"

#include <memory>

namespace lustrane {

// The render's bolt, built once from its settings before any task runs.
struct LightningBolt {
    bool ready = false;
    std::shared_ptr<const BoltGenerator> bolt;
};

// The render's bolt, made from renderSettings<LightningSettings> at the first
// call (the stage's first createTasks, on the driving thread) and only read
// afterwards.
template <class T> const LightningBolt& lightningBolt(const RenderContext<T>& context);

// The bolt's glow over the whole image, blurred once per render at its reduced
// scale: its reach follows the bolt's length, so a task blurring its own part
// and a margin that wide would do work growing faster than the picture. Null
// when the glow is too narrow to share; every task then blurs its own.
struct LightningGlow {
    bool made = false;
    std::shared_ptr<const BoltGlow> glow;
};

// Makes the render's LightningGlow on all cores before the first tile's tasks.
template <class T> class LightningGlowTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// Draws the part of the render's bolt that falls on the task's part.
template <class T> class LightningRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class LightningGlowTask<uchar>;
extern template class LightningGlowTask<ushort>;
extern template class LightningRenderStageTask<uchar>;
extern template class LightningRenderStageTask<ushort>;

} // namespace lustrane
