/*
 * Places one set of arcs per render and draws it into each task's output. Every task's run fetches
 * the shared ElectrifyArcSet from the render slots and calls build, which does the work once under
 * a mutex, then takes the arcs and the glow and renders its own part. build must come before
 * placed and sharedGlow, which return null until then.
 */
#include "effects/electrify/ElectrifyRenderStageTask.h"

#include "effects/electrify/ElectrifyArcs.h"
#include "effects/electrify/ElectrifyRenderPipeline.h"
#include "effects/frame/SelectionMask.h"
#include "image/ProgressRange.h"
#include "renderkit/raster/BoltGenerator.h"

#include <memory>
#include <mutex>

namespace lustrane {

namespace {

// The full-size selection the arcs grow from, over the mask's rectangle: the cells and seeds are laid
// from its corner, so a preview that holds the whole picture's mask places the render's arcs.
template <class T> std::shared_ptr<SingleChannelImage<T>> arcShape(const RenderContext<T>& context) {
    // The crop is made only when there is a mask and its rectangle covers part of the image.
    // Without a mask, or when the rectangle misses the image or covers it all, the uncropped shape
    // is used.
    auto shape = makeSelectionMask<T>(context.mask, context.wholeImageBounds);
    const Rect over = shape->bounds().intersected(context.maskRect);
    if (!context.mask || over == shape->bounds() || over.isEmpty())
        return shape;
    auto cropped = std::make_shared<SingleChannelImage<T>>(*shape, over);
    // The copy ends at the mask's rectangle, so what lies beyond it has to count as unselected.
    cropped->outsideValue = T(0);
    return cropped;
}

} // namespace

template <class T>
void ElectrifyArcSet<T>::build(const RenderContext<T>& context, const ElectrifySettings& s,
                               ProgressUpdateSink* sink) {
    // The lock is held for the whole build: tasks that arrive meanwhile wait here, then find arcs
    // set and return. Their own context and settings are not looked at.
    std::lock_guard<std::mutex> guard(mutex);
    if (arcs)
        return;
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    const auto shape = arcShape(context);
    auto made =
        std::make_shared<BoltGenerator>(context.imageBounds, s.branching, s.branchSpread, s.jaggedness, 3.0);
    placeArcs(s.radiate, s.spacing, 0.5 * s.thickness, s.length, s.seed, *shape, *made, abort, sink, 0.05,
              0.2);
    // The glow reaches far beyond any task's part: blurred once here, every task only interpolates it.
    const auto selection = makeSelectionMask<T>(context.scaledMask, context.scaledImageBounds);
    glow = made->prepareGlow(context.scaledImageBounds, context.inverseScale, s.glowOpacity, s.glowRadius,
                             s.thickness, true, *selection, abort, sink, 0.2, 0.4);
    // Set last because arcs is what marks the build as done. If a step above throws, it stays null
    // and the next call starts afresh.
    arcs = made;
}

// The lock is not recursive, so build must not call this. The returned pointer shares ownership
// and keeps the arcs alive while a task draws.
template <class T> std::shared_ptr<const BoltGenerator> ElectrifyArcSet<T>::placed() const {
    std::lock_guard<std::mutex> guard(mutex);
    return arcs;
}

template <class T> std::shared_ptr<const BoltGlow> ElectrifyArcSet<T>::sharedGlow() const {
    std::lock_guard<std::mutex> guard(mutex);
    return glow;
}

template <class T> const ElectrifySettings& ElectrifyRenderStageTask<T>::settings() const {
    return renderSettings<ElectrifySettings>(this->renderContext());
}

template <class T> void ElectrifyRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    if (!context.input || !this->outputView)
        return;
    const ElectrifySettings& s = settings();
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    ProgressUpdateSink* sink = this->sinkPointer();
    if (sink)
        sink->update(0.05);

    ElectrifyArcSet<T>& set = context.renderSlots->template slot<ElectrifyArcSet<T>>();
    set.build(context, s, sink);
    // Not null here, since build returns normally only once arcs is set.
    const std::shared_ptr<const BoltGenerator> arcs = set.placed();
    const std::shared_ptr<const BoltGlow> glow = set.sharedGlow();
    // Covers the input's bounds rather than the output tile, because the stage inflates the input
    // by the blur margin and the glow needs the selection's edge from there.
    const auto selection = makeSelectionMask<T>(context.scaledMask, context.input->bounds());
    arcs->render(*this->outputView, context.scaledImageBounds, context.inverseScale, s.glowOpacity,
                 s.glowRadius, 1.0, 1.0, s.thickness, s.innerColor, s.outerColor, true, *selection, abort,
                 sink, 0.4, 1.0, glow.get());
}

// The member bodies are visible only in this source, so a further pixel type needs its own lines
// here to link.
template struct ElectrifyArcSet<uchar>;
template struct ElectrifyArcSet<ushort>;
template class ElectrifyRenderStageTask<uchar>;
template class ElectrifyRenderStageTask<ushort>;

} // namespace lustrane
