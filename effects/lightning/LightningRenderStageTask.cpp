/*
 * Builds one bolt per render, blurs its glow once and draws the part of both that each task
 * covers. The bolt and the glow live in the render's slots, so tasks share them instead of
 * generating their own. The stage asks for the bolt before its tasks run; the glow task then fills
 * its slot, and the drawing tasks only read.
 */
#include "effects/lightning/LightningRenderStageTask.h"

namespace lustrane {

namespace {

// The drawing ignores the selection (mode 0), so the mask it is handed is never read.
template <class T>
void draw(const BoltGenerator& bolt, Image<T>& out, const Rect& limit, double scale,
          const LightningSettings& s, const AbortTester& abort, ProgressUpdateSink* sink,
          const BoltGlow* glow) {
    const SingleChannelImage<T> unread{Rect()};
    bolt.render(out, limit, scale, s.glowOpacity, s.glowWidth, s.flashSize, s.flashPerspective, s.thickness,
                s.innerColor, s.outerColor, false, unread, abort, sink, 0.1, 1.0, glow);
}

} // namespace

// The ready flag is a plain bool with no lock, so the first call must finish before tasks run in
// parallel; BoltFirstStage sees to that by calling it from createTasks.
template <class T> const LightningBolt& lightningBolt(const RenderContext<T>& context) {
    LightningBolt& b = context.renderSlots->template slot<LightningBolt>();
    if (!b.ready) {
        const LightningSettings& s = renderSettings<LightningSettings>(context);
        // Built in whole-image coordinates with no render scale. The scale is applied when
        // drawing, which lets one bolt serve every tile.
        auto bolt = std::make_shared<BoltGenerator>(context.wholeImageBounds, s.branching, s.branchSpread,
                                                    s.jaggedness, 4.0);
        bolt->generateBolt(s.start, s.end, s.taper, s.seed);
        b.bolt = std::move(bolt);
        // Set last, so if generation throws, the slot stays unready and the next call starts
        // again.
        b.ready = true;
    }
    return b;
}

template <class T> void LightningGlowTask<T>::run() {
    if (!this->context)
        return;
    const RenderContext<T>& context = *this->context;
    LightningGlow& made = this->template renderSlot<LightningGlow>();
    // The setup may run again for later tiles; the first glow is kept.
    if (made.made)
        return;
    const LightningSettings& s = renderSettings<LightningSettings>(context);
    const SingleChannelImage<T> unread{Rect()};
    made.glow = lightningBolt(context).bolt->prepareGlow(
        context.scaledImageBounds, context.inverseScale, s.glowOpacity, s.glowWidth, s.thickness, false,
        unread, abortTesterOrNever(context.abortTester), this->sink.get(), 0.0, 1.0);
    // Marks the attempt, not the result: a null glow also counts as made and is not tried again.
    made.made = true;
}

template <class T> void LightningRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    if (!this->outputView)
        return;
    const LightningBolt& b = lightningBolt(context);
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    // Matches the 0.1 at which draw starts its own progress range, so the bar does not jump back.
    this->reportProgress(0.1);
    // A task run on its own blurs its own glow.
    const LightningGlow* glow = this->template findRenderSlot<LightningGlow>();
    // The drivers have already put the input under the tile.
    draw(*b.bolt, *this->outputView, context.scaledImageBounds, context.inverseScale,
         renderSettings<LightningSettings>(context), abort, this->sinkPointer(),
         glow ? glow->glow.get() : nullptr);
}

// The templates are defined here and not in the header, so a further pixel type needs its own
// lines or it will not link.
template const LightningBolt& lightningBolt(const RenderContext<uchar>&);
template const LightningBolt& lightningBolt(const RenderContext<ushort>&);
template class LightningGlowTask<uchar>;
template class LightningGlowTask<ushort>;
template class LightningRenderStageTask<uchar>;
template class LightningRenderStageTask<ushort>;

} // namespace lustrane
