/*
 * Draws the extrusion in two tasks. One fills a slot shared by the render's tasks with lit side
 * colours; the other sweeps those colours into side faces for its own output rectangle, smooths
 * them if asked and composites the result in place. The drawing task looks in the slot first but
 * makes a private set when the slot does not fit, so it does not depend on the other task having
 * run.
 */
#include "effects/extrude/ExtrudeRenderStageTask.h"

#include "effects/extrude/ExtrudeSettings.h"
#include "effects/extrude/ExtrudeSideColors.h"
#include "effects/extrude/ExtrudeSweep.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/ProgressRange.h"
#include "image/SampleTraits.h"
#include "renderkit/smoothing/BilateralSmoother.h"

#include <algorithm>
#include <type_traits>

namespace lustrane {

namespace {

// Where the shape is opaque the front face hides the side faces.
template <class T>
std::unique_ptr<SingleChannelImage<uchar>> hiddenByTheFrontFace(const ExtrudeSideColors<T>& side,
                                                                const Image<T>& input, const Rect& rect) {
    auto hidden = std::make_unique<SingleChannelImage<uchar>>(rect);
    const SingleChannelImage<T>& mask = *side.mask;
    const bool alpha = input.format.hasAlpha;
    const int ia = input.format.alphaIndex();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        uchar* row = hidden->rowPtr(y);
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // The order of the tests matters: the mask is read only inside its bounds, and the
            // alpha index is used only when the input has alpha. A sample of 254 of 255 does not
            // count as opaque.
            const bool opaque = mask.bounds().contains(IntPoint{x, y}) &&
                                mask.at(x, y) == SampleTraits<T>::full &&
                                (!alpha || input.pixelPtr(x, y)[ia] == SampleTraits<T>::full);
            row[x - rect.left] = opaque ? 1 : 0;
        }
    }
    return hidden;
}

// Filters the side faces in place over pass, which must lie inside their bounds. Pixels covered by
// the front face go to the smoother as a keep map.
template <class T>
void smoothSideFaces(const ExtrudeSettings& s, const ExtrudeSideColors<T>& side, const Image<T>& input,
                     Image<T>& sideFaces, const Rect& pass, const AbortTester& abortTester,
                     ProgressUpdateSink* sink) {
    // The range sigma is about a tenth of full scale.
    const double rangeSigma = std::is_same<T, uchar>::value ? 25.0 : 3276.0;
    BilateralSmoother smoother = BilateralSmoother::withSigmas(s.sigma, rangeSigma);
    // A one-pixel window leaves every pixel as it is.
    if (smoother.window <= 1)
        return;
    // The smoother holds a plain pointer to this map, so the map has to live until smooth returns.
    const std::unique_ptr<SingleChannelImage<uchar>> hidden = hiddenByTheFrontFace(side, input, pass);
    smoother.keep = hidden.get();
    // The filter needs unsmoothed neighbours while sideFaces is overwritten, so it works from a
    // snapshot that includes the margin around pass.
    Image<T> copy(sideFaces.format, sideFaces.bounds());
    copy.copyOverlapFrom(sideFaces);
    smoother.makeGaussianTable<T>();
    smoother.smooth(sideFaces, copy, pass, abortTester, sink, 0.0, 1.0);
}

} // namespace

template <class T> void ExtrudeSideColorsTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    if (!cx.input)
        return;
    const ExtrudeSettings& s = renderSettings<ExtrudeSettings>(cx);
    ExtrudeSideColors<T>& slot = cx.renderSlots->template slot<ExtrudeSideColors<T>>();
    if (s.shape.isEmpty() || slot.readyFor(s.shapeArea(cx.input->bounds())))
        return;
    ProgressRange progress(this->sink.get(), 0.0, 1.0);
    slot = makeExtrudeSideColors(s, *cx.input, cx.scaledMask, abortTesterOrNever(cx.abortTester), &progress);
}

template <class T> void ExtrudeRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const ExtrudeSettings& s = renderSettings<ExtrudeSettings>(cx);
    // Without a shape there is nothing to extrude: the output keeps the input.
    if (s.shape.isEmpty() || !cx.input)
        return;
    const AbortTester& abortTester = abortTesterOrNever(cx.abortTester);
    const Rect shapeArea = s.shapeArea(cx.input->bounds());
    const ExtrudeSideColors<T>* shared = cx.renderSlots->template find<ExtrudeSideColors<T>>();
    // Declared outside the branch because shared may point at it until the end of the run. The
    // fallback gets no sink, so this task's progress starts with the sweep.
    ExtrudeSideColors<T> own;
    if (!shared || !shared->readyFor(shapeArea)) {
        own = makeExtrudeSideColors(s, *cx.input, cx.scaledMask, abortTester, nullptr);
        shared = &own;
    }
    // The work area lies inside the input's bounds, so composite can read the input and the side
    // faces anywhere in part without a bounds test.
    const Rect part = Rect::intersected(shared->workArea, this->outputView->bounds());
    if (part.isEmpty())
        return;

    // The smoothing window of the part stays inside its sweep.
    const Rect swept = Rect::intersected(part.inflated(s.smoothingMargin()), shared->workArea);
    ProgressRange progress(this->sinkPointer(), 0.0, 0.6);
    std::unique_ptr<Image<T>> sideFaces = extrudeSideFaces(s, *shared, swept, abortTester, &progress);
    if (s.smooth) {
        progress.set(this->sinkPointer(), 0.6, 0.9);
        smoothSideFaces(s, *shared, *cx.input, *sideFaces, part, abortTester, &progress);
    }
    composite(*shared, *sideFaces, part);
    if (this->sinkPointer())
        this->sinkPointer()->update(1.0);
}

template <class T>
void ExtrudeRenderStageTask<T>::composite(const ExtrudeSideColors<T>& side, const Image<T>& sideFaces,
                                          const Rect& rect) {
    const RenderContext<T>& cx = this->renderContext();
    const Image<T>& input = *cx.input;
    const SingleChannelImage<T>& mask = *side.mask;
    Image<T>& out = *this->outputView;
    const PixelFormat& f = sideFaces.format;
    const int n = f.colourChannels;
    const int ic = input.format.colourStart();
    const int ia = input.format.alphaIndex();
    Pixel<T> front(f);
    Pixel<T> back(f);
    Pixel<T> output(out.format);
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        this->context->checkAbort();
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            const T* in = input.pixelPtr(x, y);
            T* c = front.colorSamples();
            for (int j = 0; j < n; ++j)
                c[j] = in[ic + j];
            // Outside the mask there is no front face. Inside, the smaller of mask and input alpha
            // counts: a mask of 255 over an alpha of 128 gives 128.
            T a = mask.bounds().contains(IntPoint{x, y}) ? mask.at(x, y) : T(0);
            if (input.format.hasAlpha)
                a = std::min(a, in[ia]);
            *front.alphaSample() = a;
            back.attach(const_cast<T*>(sideFaces.pixelPtr(x, y)));
            // The front face takes the side face beneath it first, and only then is the pair laid
            // over the output, which is both source and target. front is reloaded for the next
            // pixel, so it can hold the result.
            compositeOver(front, front, back);
            output.attach(out.pixelPtr(x, y));
            compositeOver(output, front, output);
        }
    }
}

template class ExtrudeSideColorsTask<uchar>;
template class ExtrudeSideColorsTask<ushort>;
template class ExtrudeRenderStageTask<uchar>;
template class ExtrudeRenderStageTask<ushort>;

} // namespace lustrane
