#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/motiontrail/MotionTrailLevels.h"
#include "effects/motiontrail/MotionTrailRenderStageTask.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <algorithm>

namespace lustrane {

// The levels depend only on the shape, the mask and the input over it: the
// first tile builds them for the whole render, reading the shape's input; later
// tiles find them and read nothing.
template <class T>
class MotionTrailLevelsRenderStage
    : public SettingsSetupRenderStage<T, MotionTrailLevelsRenderStageTask<T>, MotionTrailSettings> {
public:
    MotionTrailLevelsRenderStage(RenderPipeline<T>* pipeline, TrailLevelBlur blur)
        : SettingsSetupRenderStage<T, MotionTrailLevelsRenderStageTask<T>, MotionTrailSettings>(pipeline),
          m_blur(blur) {}

    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledSize;
        inputRect = built(context) ? Rect() : scaledMaskRect;
    }
    double progressWeight(const RenderContext<T>& context) override { return built(context) ? 0.0 : 0.5; }
    TrailLevelBlur blur() const { return m_blur; }

private:
    static bool built(const RenderContext<T>& context) {
        const MotionTrailShared* shared =
            context.renderSlots ? context.renderSlots->template find<MotionTrailShared>() : nullptr;
        return shared && shared->ready;
    }
    TrailLevelBlur m_blur;
};

// Every task sees the whole shape wherever its part lies on the trail.
template <class T> class MotionTrailRenderStage : public EffectRenderStage<T, MotionTrailRenderStageTask<T>> {
public:
    using EffectRenderStage<T, MotionTrailRenderStageTask<T>>::EffectRenderStage;
    // Parts on the trail take far longer than parts off it: several parts per
    // thread let the pool even out the load.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        return this->template makePartTasks<MotionTrailRenderStageTask<T>>(
            std::max(count, 1) * kPartsPerThread, context);
    }
    static constexpr int kPartsPerThread = 4;
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)context;
        (void)scaledSize;
        inputRect = Rect::united(outputTile, scaledMaskRect);
    }
};

template <class T> class MotionTrailRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit MotionTrailRenderPipeline(Filter* filter, TrailLevelBlur blur = &recursiveGaussianBlurImage16)
        : EffectRenderPipeline<T>(filter, TileMemory{200, 0.3f, 0}), m_blur(blur) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<MotionTrailLevelsRenderStage<T>>(this, m_blur));
        this->m_stages.push_back(std::make_shared<MotionTrailRenderStage<T>>(this));
    }

private:
    TrailLevelBlur m_blur;
};

} // namespace lustrane
