#pragma once

#include "effects/frame/EffectRenderStage.h"
#include "image/Image.h"
#include "image/ParallelParts.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "render/RenderSlots.h"
#include "render/RenderStageTask.h"

#include <cstdint>
#include <mutex>
#include <utility>

namespace lustrane {

// A field that every part of a tile reads, made once for the whole tile before the parts run.
// Parts that each make and smooth a crop of their own agree only as far as a recursive blur has
// settled at the crop's edge: where they meet, the last bits differ, and the pixels with them
// move with the number of processors.
//
// Maker names the field: `using Field = …;` and
// `template <class T> static void make(const RenderContext<T>&, const Rect& tile, Field&,
// ProgressUpdateSink*);`, which may spread its work over the pool (fillRowsInParallel).
template <class Field> struct TileFieldSlot {
    std::mutex mutex;
    bool made = false;
    Rect tile;
    Field field;
};

namespace tilefield {

template <class Maker, class T>
const typename Maker::Field& obtain(const RenderContext<T>& context, ProgressUpdateSink* sink) {
    auto& slot = context.renderSlots->template slot<TileFieldSlot<typename Maker::Field>>();
    const Rect tile = context.output->bounds();
    std::lock_guard<std::mutex> guard(slot.mutex);
    if (!slot.made || slot.tile != tile) {
        slot.made = false;
        slot.field = typename Maker::Field{};
        Maker::template make<T>(context, tile, slot.field, sink);
        slot.tile = tile;
        slot.made = true;
    }
    return slot.field;
}

} // namespace tilefield

// The set-up stage's one task: makes the field for the current tile (a render of many tiles
// makes it anew for each).
template <class T, class Maker> class TileFieldSetupTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override {
        if (!this->context || !this->context->output || !this->context->renderSlots)
            return;
        tilefield::obtain<Maker>(*this->context, this->sink.get());
        this->reportProgress(1.0);
    }
};

template <class T, class Maker> using TileFieldSetupStage = SetupRenderStage<T, TileFieldSetupTask<T, Maker>>;

// The field of the task's tile, as the set-up stage made it; made here, by the one task a test
// builds by hand, when no set-up stage ran.
template <class Maker, class T>
const typename Maker::Field& tileField(const RenderContext<T>& context, ProgressUpdateSink* sink = nullptr) {
    return tilefield::obtain<Maker>(context, sink);
}

// Calls fill(y, row) for every row of field, the rows spread over the pool; each row's values
// depend on nothing but its place, so the spread does not show.
template <class Fill> void fillRowsInParallel(SingleChannelImage<float>& field, const Fill& fill) {
    const Rect bounds = field.bounds();
    ParallelParts::forEachRect(bounds.splitIntoStrips(ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   for (std::int32_t y = strip.top; y < strip.bottom; ++y)
                                       fill(y, field.rowPtr(y));
                               });
}

} // namespace lustrane
