#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/star/StarRenderStageTask.h"

#include <QSettings>

#include <memory>

namespace lustrane {

template <class T> class StarRenderStage : public EffectRenderStage<T, StarRenderStageTask<T>> {
    using Base = EffectRenderStage<T, StarRenderStageTask<T>>;

public:
    using Base::EffectRenderStage;

    // The shape, the ramp and the layer preference are made at the first tile (a stage lives for
    // one render), on the driver's thread.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks = Base::createTasks(count, context);
        if (!m_data.shape && context.parameters && context.output) {
            const ParameterMap& p = *context.parameters;
            m_data.shape = std::make_unique<const StarShape>(p, context.scaledMaskRect,
                                                             context.wholeImageBounds, context.inverseScale);
            m_data.ramp = std::make_unique<const StarRamp<T>>(p, context.output->format);
            m_data.radiate = getBoolParameter(p, fourCC("STfc"));
            const int layer =
                QSettings().value(QStringLiteral("FilterDialog/Output On New Layer"), 1).toInt();
            m_data.ownLayer = context.renderMode == 0 && layer == 2;
        }
        for (const auto& task : tasks)
            static_cast<StarRenderStageTask<T>&>(*task).useRenderData(&m_data);
        return tasks;
    }

private:
    StarRenderData<T> m_data;
};

template <class T> class StarRenderPipeline : public StagedRenderPipeline<T, StarRenderStage> {
public:
    explicit StarRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, StarRenderStage>(filter, TileMemory{50, 0.3f}) {}
};

} // namespace lustrane
