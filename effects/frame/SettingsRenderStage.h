#pragma once

#include "effects/frame/EffectRenderStage.h"

namespace lustrane {

// The settings of one render, in the render's slots.
template <class Settings> struct RenderSettingsSlot {
    bool ready = false;
    Settings value;
};

// The render's settings, read by read(context) when the slot is still empty: the settings
// stages fill it on the driving thread before any task runs, so the tasks only read it.
template <class Settings, class T, class Read>
const Settings& renderSettingsReadBy(const RenderContext<T>& context, const Read& read) {
    RenderSettingsSlot<Settings>& slot = context.renderSlots->template slot<RenderSettingsSlot<Settings>>();
    if (!slot.ready) {
        slot.value = read(context);
        slot.ready = true;
    }
    return slot.value;
}

// A main stage whose tasks share one Settings, read from the context by
// Settings::read at the stage's first createTasks of the render: on the
// driver thread, before any task runs, and once however many tiles follow.
template <class T, class Task, class Settings> class SettingsRenderStage : public EffectRenderStage<T, Task> {
public:
    using EffectRenderStage<T, Task>::EffectRenderStage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        renderSettingsReadBy<Settings>(context,
                                       [this](const RenderContext<T>& c) { return readSettings(c); });
        return EffectRenderStage<T, Task>::createTasks(count, context);
    }

protected:
    // Settings::read; a stage that keeps working memory between renders hands it to the read here.
    virtual Settings readSettings(const RenderContext<T>& context) { return Settings::read(context); }
};

// A set-up stage whose task and the main stage's tasks share one Settings,
// read on the driving thread before the set-up task runs.
template <class T, class Task, class Settings>
class SettingsSetupRenderStage : public SetupRenderStage<T, Task> {
public:
    using SetupRenderStage<T, Task>::SetupRenderStage;

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override;
};

// The render's settings, for the tasks of a SettingsRenderStage; read afresh
// when a task runs outside one (a test that builds the task by hand).
template <class Settings, class T> const Settings& renderSettings(const RenderContext<T>& context) {
    return renderSettingsReadBy<Settings>(context,
                                          [](const RenderContext<T>& c) { return Settings::read(c); });
}

template <class T, class Task, class Settings>
RenderStageTaskList<T>
SettingsSetupRenderStage<T, Task, Settings>::createTasks(int count, const RenderContext<T>& context) {
    if (context.parameters)
        renderSettings<Settings>(context);
    return SetupRenderStage<T, Task>::createTasks(count, context);
}

} // namespace lustrane
