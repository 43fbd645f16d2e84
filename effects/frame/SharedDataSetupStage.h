#pragma once

#include "effects/frame/EffectRenderStage.h"
#include "render/RenderStageTask.h"

#include <memory>

namespace lustrane {

// Data that every task of the main stage reads (a shape's fields, placed arcs), built once per
// render by the one task of a set-up stage before the first tile's tasks start. That task runs
// alone on the pool, so the parallel loops inside the build find every other pool thread idle;
// built by the first main task instead, the other tasks would hold those threads while waiting.
//
// Shared lives in the render's slots and provides:
//   using Settings = ...;
//   static Settings readSettings(const RenderContext<T>&);          // on the driving thread
//   static Rect inputRect(const RenderContext<T>&, const Settings&); // input the build reads
//   void build(const RenderContext<T>&, const Settings&, ProgressUpdateSink*); // once; locked
//   bool isReady() const;
// The main stage's tasks call build too, which returns at once when the set-up stage ran.
template <class T, class Shared> class SharedDataSetupTask : public RenderStageTask<T> {
public:
    using Settings = typename Shared::Settings;

    SharedDataSetupTask(RenderStage<T>* stage, const RenderContext<T>* context, const Settings* settings)
        : RenderStageTask<T>(stage, context), m_settings(settings) {}

    void run() override {
        this->checkAbort();
        this->template renderSlot<Shared>().build(*this->context, *m_settings, this->sink.get());
        this->reportProgress(1.0);
    }

private:
    const Settings* m_settings;
};

template <class T, class Shared> class SharedDataSetupStage : public RenderStage<T> {
public:
    using Settings = typename Shared::Settings;

    explicit SharedDataSetupStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    // Read at the first tile, on the driving thread: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        (void)count;
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const Settings>(Shared::readSettings(context));
        if (!m_settings || !context.renderSlots)
            return {};
        return RenderStageTaskList<T>{
            std::make_shared<SharedDataSetupTask<T, Shared>>(this, &context, m_settings.get())};
    }

    // What the build reads, until it is built; nothing for the later tiles.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledMaskRect;
        (void)scaledSize;
        inputRect = Rect();
        const Shared* built = context.renderSlots ? context.renderSlots->template find<Shared>() : nullptr;
        if ((built && built->isReady()) || !context.parameters)
            return;
        inputRect = Shared::inputRect(context, m_settings ? *m_settings : Shared::readSettings(context));
    }

    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 0.5;
    }

private:
    std::unique_ptr<const Settings> m_settings;
};

} // namespace lustrane
