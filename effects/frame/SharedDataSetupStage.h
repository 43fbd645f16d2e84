#pragma once

#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "render/RenderStageTask.h"

#include <type_traits>

namespace lustrane {

// Data that every task of the main stage reads (a shape's fields, placed arcs), built once per
// render by the one task of a set-up stage before the first tile's tasks start. That task runs
// alone on the pool, so the parallel loops inside the build find every other pool thread idle;
// built by the first main task instead, the other tasks would hold those threads while waiting.
//
// Shared lives in the render's slots and provides:
//   using Settings = ...;        // read once per render into the slot renderSettings<Settings> reads
//   static Rect inputRect(const RenderContext<T>&, const Settings&); // input the build reads
//   void build(const RenderContext<T>&, const Settings&, ProgressUpdateSink*); // once; locked
//   bool isReady() const;
// The settings come from Settings::read(context), or from Shared::readSettings(context) where
// Shared has one. The main stage's tasks call build too, which returns at once when the set-up
// stage ran.
namespace shareddata {

template <class Shared, class T, class = void> struct HasReadSettings : std::false_type {};
template <class Shared, class T>
struct HasReadSettings<Shared, T,
                       std::void_t<decltype(Shared::readSettings(std::declval<const RenderContext<T>&>()))>>
    : std::true_type {};

// The render's settings of Shared, from the render's settings slot.
template <class Shared, class T> const typename Shared::Settings& settings(const RenderContext<T>& context) {
    using Settings = typename Shared::Settings;
    if constexpr (HasReadSettings<Shared, T>::value)
        return renderSettingsReadBy<Settings>(
            context, [](const RenderContext<T>& c) { return Shared::readSettings(c); });
    else
        return renderSettings<Settings>(context);
}

} // namespace shareddata

template <class T, class Shared> class SharedDataSetupTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override {
        this->checkAbort();
        this->template renderSlot<Shared>().build(
            *this->context, shareddata::settings<Shared>(*this->context), this->sink.get());
        this->reportProgress(1.0);
    }
};

template <class T, class Shared> class SharedDataSetupStage : public RenderStage<T> {
public:
    explicit SharedDataSetupStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    // The settings are read into the render's slot here, on the driving thread, before any task runs.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        (void)count;
        if (!context.parameters || !context.renderSlots)
            return {};
        shareddata::settings<Shared>(context);
        return RenderStageTaskList<T>{std::make_shared<SharedDataSetupTask<T, Shared>>(this, &context)};
    }

    // What the build reads, until it is built; nothing for the later tiles.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledMaskRect;
        (void)scaledSize;
        inputRect = Rect();
        if (!context.parameters || !context.renderSlots)
            return;
        const Shared* built = context.renderSlots->template find<Shared>();
        if (built && built->isReady())
            return;
        inputRect = Shared::inputRect(context, shareddata::settings<Shared>(context));
    }

    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 0.5;
    }
};

} // namespace lustrane
