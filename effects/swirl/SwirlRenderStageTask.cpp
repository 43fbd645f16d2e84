#include "effects/swirl/SwirlRenderStageTask.h"

#include "effects/frame/ImageSampling.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "effects/swirl/SwirlSettings.h"
#include "effects/swirl/SwirlSetup.h"
#include "image/VTResult.h"
#include "renderkit/smoothing/SmearAlongField.h"

#include <memory>
#include <new>

namespace lustrane {

template <class T> void SwirlSetupRenderStageTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    // Every tile's set-up stage runs this; the first one makes the data for all of them.
    if (this->template findRenderSlot<SwirlSetupData<T>>() || !cx.parameters)
        return;
    const SwirlSettings& s = renderSettings<SwirlSettings>(cx);
    const Rect area = cx.scaledMaskRect;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    auto span = [&](double from, double to) {
        return [this, from, to](double f) { this->reportProgress(from + (to - from) * f); };
    };

    auto field = std::make_shared<FlowField>(area);
    if (s.randomField)
        buildRandomSwirlField(*field, s.featureSizeFull, s.twist, s.seamless, area, s.seed, s.scale, abort,
                              span(0.0, 0.5));
    else if (cx.input)
        buildImageSwirlField(*cx.input, *field, s.featureSizeRender, s.twist, s.seamless, area, abort,
                             span(0.0, 0.5));

    const PixelFormat format = cx.input ? cx.input->format : PixelFormat::rgb();
    auto streak = std::make_shared<Image<T>>(format, area);
    const Image<T> none(format, Rect(0, 0, 1, 1));
    buildStreakImage(cx.input ? *cx.input : none, *streak, s.streakAmplitude(), s.colorSource, s.seamless,
                     s.seed, abort, span(0.5, 1.0));
    if (streak->format.hasAlpha)
        premultiply(*streak);
    abort.checkAbort();
    // The walk data only speeds the smear up, where it walks without wrapping or alpha: without
    // memory for it the smear reads the images.
    std::shared_ptr<const SmearWalkData> walk;
    try {
        if (!s.seamless && !streak->format.hasAlpha)
            walk = std::make_shared<const SmearWalkData>(*streak, *makeSelectionMask<T>(cx.scaledMask, area),
                                                         *field);
    } catch (const std::bad_alloc&) {
    }

    SwirlSetupData<T>& data = this->template renderSlot<SwirlSetupData<T>>();
    data.field = std::move(field);
    data.streak = std::move(streak);
    data.walk = std::move(walk);
}

template <class T> void SwirlRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const SwirlSetupData<T>* data = this->template findRenderSlot<SwirlSetupData<T>>();
    const Rect area = Rect::intersected(cx.scaledMaskRect, out.bounds());
    if (data && data->field && data->streak && !area.isEmpty()) {
        const SwirlSettings& s = renderSettings<SwirlSettings>(cx);
        // The smear reads the mask anywhere in the field; outside the mask's bounds reads as unselected.
        const auto mask = makeSelectionMask<T>(cx.scaledMask, cx.scaledMaskRect);
        VTResult result = 0;
        // The smear is nearly all of a Swirl render: its rows are the task's progress.
        smearAlongField(SmearDirection(), result, *data->streak, *mask, *data->field, out, area,
                        s.smearLength, s.seamless, cx.scaledMaskRect, abortTesterOrNever(cx.abortTester),
                        this->sink.get(), 0.0, 1.0, data->walk.get());
        throwOnRenderResult(result);
        if (out.format.hasAlpha) {
            // The smear averaged premultiplied colours; only its own part is brought back.
            Image<T> part(out, area);
            unpremultiply(part);
        }
    }
    this->reportProgress(1.0);
    finishTextureTask(cx, out);
}

template class SwirlSetupRenderStageTask<uchar>;
template class SwirlSetupRenderStageTask<ushort>;
template class SwirlRenderStageTask<uchar>;
template class SwirlRenderStageTask<ushort>;

} // namespace lustrane
