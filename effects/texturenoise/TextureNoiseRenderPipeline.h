#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/texturenoise/TextureNoiseFields.h"
#include "effects/texturenoise/TextureNoiseRenderStageTask.h"
#include "effects/texturenoise/TextureNoiseSettings.h"

#include <memory>
#include <vector>

namespace lustrane {

template <class T>
class TextureNoiseRenderStage : public EffectRenderStage<T, TextureNoiseRenderStageTask<T>> {
    using Base = EffectRenderStage<T, TextureNoiseRenderStageTask<T>>;

public:
    using Base::EffectRenderStage;

    // The fields are made at the first tile (a stage lives for one render): every task of the
    // render reads the same ones. Cell fields get one set per task of a tile, since a tile's tasks
    // run side by side and tiles one after another.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks = Base::createTasks(count, context);
        if (!context.parameters)
            return tasks;
        const TextureNoiseSettings& settings = renderSettings<TextureNoiseSettings>(context);
        const std::size_t sets = settings.isCellTexture() ? tasks.size() : 1;
        const TileSize tile{context.maskRect.width(), context.maskRect.height()};
        while (m_fields.size() < sets)
            m_fields.push_back(
                std::make_unique<const TextureNoiseFields>(settings, context.inverseScale, tile));
        for (std::size_t i = 0; i < tasks.size(); ++i)
            static_cast<TextureNoiseRenderStageTask<T>&>(*tasks[i]).useFields(
                m_fields[sets == 1 ? 0 : i].get());
        return tasks;
    }

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }

private:
    std::vector<std::unique_ptr<const TextureNoiseFields>> m_fields;
};

template <class T>
class TextureNoiseRenderPipeline : public StagedRenderPipeline<T, TextureNoiseRenderStage> {
public:
    explicit TextureNoiseRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, TextureNoiseRenderStage>(filter, TileMemory{50, 0.3f}) {}
};

} // namespace lustrane
