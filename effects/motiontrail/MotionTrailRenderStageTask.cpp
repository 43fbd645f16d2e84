/*
 * Draws a shape's motion trail in two steps that meet in one MotionTrailShared. The first levels
 * task to run plans the copies along the path, builds the chain of blurred levels they sample and
 * sets ready last. A trail task relies on that flag: it copies its part of the picture, draws the
 * planned copies row by row into a 16-bit accumulator, earlier copies in front, and blends the
 * result into the output. Trail tasks only read the shared data, so one part's drawing does not
 * depend on another's.
 */
#include "effects/motiontrail/MotionTrailRenderStageTask.h"

#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/motiontrail/MotionTrailCopyRow.h"
#include "effects/motiontrail/MotionTrailLevels.h"
#include "effects/motiontrail/MotionTrailRenderPipeline.h"
#include "image/BadAllocation.h"
#include "image/PixelOperations.h"
#include "image/SampleTraits.h"
#include "renderkit/smoothing/FixedPointSampling.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lustrane {

namespace {

// Maps the destination into a level reduced by factor, so both the centre and the step shrink with
// it: a start at 100 and an inverse scale of 0.5 become 50 and 0.25 at factor 2.
TrailSampleTransform sampleTransform(const MotionTrailPath& path, int factor) {
    TrailSampleTransform t;
    t.position = path.currentPosition();
    t.centre = path.start() / float(factor);
    t.stepX = t.stepY = path.currentInverseScale() / float(factor);
    return t;
}

// A destination coordinate's source in a level, 16.16 fixed point.
std::int64_t fixedPoint(float destination, float position, float step, float centre) {
    // Rounds to the nearest step, then clamps so that the result also fits 32 bits, which
    // drawTrailRow relies on. Destination 10, position 4, step 0.5 and centre 20 give 23, stored
    // as 1507328. A NaN fails the first test and ends at the lower limit.
    const float v = std::floor(((destination - position) * step + centre) * 65536.0f + 0.5f);
    return v > -2147483648.0f ? (v < 2147483647.0f ? static_cast<std::int64_t>(v) : 2147483647) : -2147483647;
}

// Every copy's plan, with the index of the level pair it samples.
std::vector<TrailCopyPlan> planCopies(MotionTrailPath& path, const MotionTrailSettings& s, int& levelCount) {
    std::vector<TrailCopyPlan> plans;
    // A copy samples a level and the one after it, so even a trail that needs only level 0 takes
    // two.
    levelCount = 2;
    for (const TrailCopyStep& step : trailCopySteps(path, 1)) {
        // Has to come before sampleTransform, which reads the path's current position and inverse
        // scale.
        path.setCurrentCopy(step.index);
        TrailCopyPlan plan;
        plan.rect = step.rect;
        int level = 0;
        // Finds the smallest level whose power of two reaches the factor: factor 4 gives level 2,
        // which asks for four levels in all, 0 to 3.
        while ((1 << level) < step.factor)
            ++level;
        plan.level = level;
        levelCount = std::max(levelCount, level + 2);
        plan.current = sampleTransform(path, step.factor);
        plan.next = sampleTransform(path, step.factor * 2);
        // Moves from the finer level to the coarser as the scale drops below its reference: a
        // ratio of 1.25 gives 0.25, stored as 8192, and a ratio of 2 or more gives the full 32768.
        const float blend = std::clamp(step.referenceScale / step.scale - 1.0f, 0.0f, 1.0f);
        plan.blend = static_cast<std::uint32_t>(blend * 32768.0f);
        plan.weight = static_cast<std::uint32_t>(s.weightAt(step.t) * 32768.0);
        plans.push_back(plan);
    }
    return plans;
}

} // namespace

// Plans the copies before any level is made, because the plans decide how many levels are needed.
// If a level throws, ready is still unset, so shared does not pass for complete.
template <class T>
void prepareMotionTrail(const RenderContext<T>& context, const Image<T>& input, TrailLevelBlur blur,
                        ProgressUpdateSink* sink, MotionTrailShared& shared) {
    const Rect& shape = context.scaledMaskRect;
    MotionTrailPath path =
        buildMotionTrailPath(*context.parameters, context.wholeImageBounds, shape, context.inverseScale);
    shared.settings = renderSettings<MotionTrailSettings>(context);
    int levelCount = 2;
    shared.copies = planCopies(path, shared.settings, levelCount);

    const std::shared_ptr<SingleChannelImage<T>> mask = makeSelectionMask<T>(context.scaledMask, shape);
    // Drops whatever an earlier, unfinished attempt left, since the plans address levels by their
    // index in this vector.
    shared.levels.clear();
    shared.levels.push_back(makeTrailShapeLevel<T>(context, *mask, input, shape, MotionTrailPath::kLevelSigma,
                                                   path.shapeLevelRect(), blur, sink));
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    int factor = 1;
    for (int i = 1; i < levelCount; ++i) {
        // Each level is made from the one before it, so level 0 must already be in place and the
        // order is fixed.
        shared.levels.push_back(makeNextTrailLevel(abort, *shared.levels.back(), shape, factor,
                                                   MotionTrailPath::kLevelSigma, blur));
        // With four levels this reports 0.325, 0.55 and 0.775; the calling task reports 1.0
        // itself.
        if (sink)
            sink->update(0.1 + 0.9 * i / levelCount);
    }
    // Set last, because both stages take this flag to mean that settings, plans and levels are all
    // complete.
    shared.ready = true;
}

template <class T> void MotionTrailLevelsRenderStageTask<T>::run() {
    MotionTrailShared& shared = this->template renderSlot<MotionTrailShared>();
    if (shared.ready)
        return;
    const RenderContext<T>& context = *this->context;
    // The cast holds only while this task is created by a MotionTrailLevelsRenderStage, which
    // carries the blur function.
    const auto* stage = static_cast<const MotionTrailLevelsRenderStage<T>*>(this->stage);
    const PixelFormat format = context.output ? context.output->format : PixelFormat::rgb();
    // Stands in when the context has no input, so that the level code still gets a valid, empty
    // image.
    const Image<T> none(format, Rect());
    prepareMotionTrail<T>(context, context.input ? *context.input : none, stage->blur(), this->sink.get(),
                          shared);
    this->reportProgress(1.0);
}

void drawTrailRow(const MotionTrailShared& shared, const std::vector<const TrailCopyPlan*>& copies, int y,
                  Image<ushort>& accumulator, std::vector<int>& open) {
    const Rect& part = accumulator.bounds();
    const int n = accumulator.format.totalChannels;
    const int alpha = n - 1;
    ushort* row = accumulator.rowPtr(y);
    // Under an opaque pixel a copy changes nothing: such pixels are stepped over.
    const int width = part.width();
    // Links each column to the next one that may still take colour: itself, or its right neighbour
    // if it is already opaque. Alphas 0, 32768, 0 give 0, 2, 2 and a closing 3, the extra entry
    // that a link from the last column can point to.
    open.resize(static_cast<std::size_t>(width) + 1);
    for (int i = 0; i < width; ++i)
        open[i] = row[static_cast<std::ptrdiff_t>(i) * n + alpha] >= 32768u ? i + 1 : i;
    open[width] = width;
    for (const TrailCopyPlan* copy : copies) {
        const Rect& k = copy->rect;
        if (y < k.top || y >= k.bottom)
            continue;
        // planCopies counted level + 2 levels for this copy, so level + 1 is within the vector.
        const Image<ushort>& current = *shared.levels[static_cast<std::size_t>(copy->level)];
        const Image<ushort>& next = *shared.levels[static_cast<std::size_t>(copy->level + 1)];
        const TrailSampleTransform& tc = copy->current;
        const TrailSampleTransform& tn = copy->next;
        // Positions from the copy's own left edge, so that every part meets the same samples.
        const std::int64_t uc0 = fixedPoint(float(k.left), tc.position.x, tc.stepX, tc.centre.x);
        const std::int64_t un0 = fixedPoint(float(k.left), tn.position.x, tn.stepX, tn.centre.x);
        // The row is fixed for the whole call, so one vertical position per level is enough;
        // fixedPoint's clamp keeps the narrowing cast from overflowing.
        const auto vc = static_cast<std::int32_t>(fixedPoint(float(y), tc.position.y, tc.stepY, tc.centre.y));
        const auto vn = static_cast<std::int32_t>(fixedPoint(float(y), tn.position.y, tn.stepY, tn.centre.y));
        const auto duc = static_cast<std::int64_t>(std::floor(tc.stepX * 65536.0f + 0.5f));
        const auto dun = static_cast<std::int64_t>(std::floor(tn.stepX * 65536.0f + 0.5f));
        const int x0 = std::max(k.left, part.left) - part.left,
                  x1 = std::min(k.right, part.right) - part.left;
        // The copy's left edge in the part's columns, negative when the copy starts further left:
        // a copy at 100 in a part at 164 gives -64, while x0 is cut to 0.
        const int skip = k.left - part.left;
        const FixedBilinearRow currentRow(current, vc), nextRow(next, vn);
        const TrailCopyRow copyRow{currentRow,  nextRow, uc0, un0,  duc,
                                   dun,         x0,      x1,  skip, static_cast<std::int32_t>(copy->blend),
                                   copy->weight};
        drawTrailCopyRow(copyRow, row, n, open);
    }
}

template <class T> void MotionTrailRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    if (!this->outputView || this->outputView->bounds().isEmpty())
        return;
    Image<T>& out = *this->outputView;
    // The picture goes in first because compositeTrail blends the trail with what the output
    // already holds.
    if (context.input)
        copyFromInRect(out, *context.input, Rect::intersected(out.bounds(), context.input->bounds()));
    const MotionTrailShared* shared = this->template findRenderSlot<MotionTrailShared>();
    // Without finished levels the plans would index into an empty or partial vector, so the render
    // fails here instead.
    if (!shared || !shared->ready)
        throw RenderException();
    renderTrail(*shared, out);
}

template <class T>
void MotionTrailRenderStageTask<T>::renderTrail(const MotionTrailShared& shared, Image<T>& out) {
    const RenderContext<T>& context = this->renderContext();
    const PixelFormat& f = out.format;
    // The accumulator has an alpha after the colours even if the output has none, since the trail
    // needs its own coverage.
    const PixelFormat accFormat{f.mode, f.colourChannels, true, 0, 1, f.colourChannels + 1};
    std::unique_ptr<Image<ushort>> accumulator;
    try {
        accumulator = std::make_unique<Image<ushort>>(accFormat, out.bounds());
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    // Zero alpha marks a pixel as still uncovered, which is what drawTrailRow reads to decide
    // where a copy may add colour.
    accumulator->fillRect(0, out.bounds());

    const Rect& part = out.bounds();
    // Points into shared.copies and keeps its path order, on which front and back depend. The
    // plans must not change while these pointers are in use.
    std::vector<const TrailCopyPlan*> copies;
    // A copy whose weight is at most 65 leaves no sample above the threshold.
    for (const TrailCopyPlan& copy : shared.copies)
        if (copy.weight > 65 && !Rect::intersected(copy.rect, part).isEmpty())
            copies.push_back(&copy);
    std::vector<int> open;
    for (int y = part.top; y < part.bottom; ++y) {
        context.checkAbort();
        drawTrailRow(shared, copies, y, *accumulator, open);
        // Drawing takes the progress from 0.1 to 0.95, and compositeTrail covers the rest; a part
        // of ten rows reports 0.185 after its first.
        this->reportProgress(0.1 + 0.85 * (y + 1 - part.top) / part.height());
    }
    // Has to come before the fade in compositeTrail, which scales alpha alone: premultiplied
    // colours would need scaling along with it.
    unpremultiply(*accumulator);
    compositeTrail(shared, out, *accumulator);
}

template <class T>
void MotionTrailRenderStageTask<T>::compositeTrail(const MotionTrailShared& shared, Image<T>& out,
                                                   Image<ushort>& accumulator) {
    constexpr int full = SampleTraits<T>::full;
    const RenderContext<T>& context = this->renderContext();
    const MotionTrailSettings& s = shared.settings;
    const Rect& part = out.bounds();
    const int n = accumulator.format.totalChannels;
    PixelFormat trailFormat = accumulator.format;
    trailFormat.straightAlpha = 1;
    Pixel<T> trail(trailFormat), x(out.format), y(out.format), output(out.format);
    // Without a mask the whole shape's rectangle is selected, and nothing beyond it.
    const SingleChannelImage<T>* mask = context.scaledMask;
    const Rect& shape = context.scaledMaskRect;
    const auto selection = [&](int col, int row) -> int {
        if (mask)
            return mask->bounds().contains(IntPoint{col, row}) ? mask->at(col, row) : 0;
        return shape.contains(IntPoint{col, row}) ? full : 0;
    };
    const bool alpha = out.format.hasAlpha;
    for (int row = part.top; row < part.bottom; ++row) {
        context.checkAbort();
        ushort* acc = accumulator.rowPtr(row);
        T* o = out.rowPtr(row);
        for (int col = part.left; col < part.right; ++col, acc += n, o += out.pixelStride) {
            // Fades by opacity: a scale of 18022 turns a full alpha of 32768 into 18022. The
            // largest product is 2 to the power 30, so it fits 32 bits.
            acc[n - 1] = static_cast<ushort>((s.opacityScale * acc[n - 1]) >> 15);
            for (int j = 0; j < n; ++j)
                trail.samples[j] = narrowed<T>(acc[j]);
            output.attach(o);
            // The share by which the picture stays in front. Mask Selection at 0.5 over a half
            // selected pixel gives 0.25; an unselected pixel gives 0, so the trail lies wholly in
            // front. With transparencyIsMask set, the selection is not consulted.
            float f = s.maskSelection;
            if (!context.transparencyIsMask)
                f *= float(selection(col, row)) / float(full);
            if (!alpha) {
                T& ta = trail.samples[n - 1];
                // An opaque picture in front would hide the trail, so weakening the trail's alpha
                // does the same as mixing both orders: at 8 bits, alpha 200 and f 0.5 give 100.
                ta = static_cast<T>(std::clamp(float(ta) * (1.0f - f) + 0.5f, 0.0f, float(full)));
                compositeOver(output, trail, output);
                continue;
            }
            // Where both are clear the colours stay the picture's.
            x = output;
            // x takes the trail over the picture and y the picture over the trail. Both must be
            // composed before output is written, because output is a source of each.
            y = output;
            compositeOver(x, trail, output);
            compositeOver(y, output, trail);
            // Mixes the two orders channel by channel, alpha included: x at 40, y at 200 and f at
            // 0.25 give 80 after rounding.
            for (int j = 0; j < out.format.totalChannels; ++j) {
                const float xv = float(x.samples[j]);
                output.samples[j] =
                    static_cast<T>(std::clamp(xv + (float(y.samples[j]) - xv) * f + 0.5f, 0.0f, float(full)));
            }
        }
        this->reportProgress(0.95 + 0.05 * (row + 1 - part.top) / part.height());
    }
}

// The template bodies are in this .cpp, so other sources can link only against the sample types
// instantiated here.
template void prepareMotionTrail(const RenderContext<uchar>&, const Image<uchar>&, TrailLevelBlur,
                                 ProgressUpdateSink*, MotionTrailShared&);
template void prepareMotionTrail(const RenderContext<ushort>&, const Image<ushort>&, TrailLevelBlur,
                                 ProgressUpdateSink*, MotionTrailShared&);
template class MotionTrailLevelsRenderStageTask<uchar>;
template class MotionTrailLevelsRenderStageTask<ushort>;
template class MotionTrailRenderStageTask<uchar>;
template class MotionTrailRenderStageTask<ushort>;

} // namespace lustrane
