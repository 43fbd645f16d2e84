/*
 * Makes the data that the tasks of one bevel render share: the selection mask, its measures, a
 * prepared mask and the distances read from that. makeBevelShape builds them and calls
 * bevelGeometry to turn settings and measures into pixel sizes, so an adaptive width is final only
 * after measuring. Where the prepared mask does not need the width, it is made beside the
 * measuring and the distances start on a guess. A task asks fits whether a ready shape matches its
 * render.
 */
#include "effects/bevel/BevelShape.h"

#include "effects/bevel/BevelFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameters.h"
#include "effects/frame/SelectionMask.h"
#include "filter/values/ScaledValue.h"
#include "image/ParallelParts.h"
#include "image/RenderException.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/MaximumDiskTransform.h"

#include <algorithm>
#include <atomic>

namespace lustrane {

namespace {
// The render's abort, or an early end of work that turned out not to be needed.
class DroppableAbortTester : public AbortTester {
public:
    explicit DroppableAbortTester(const AbortTester& render) : m_render(render) {}
    bool isAborted() const override {
        // Relaxed order is enough, because the flag only asks work to stop and hands over no data.
        return m_dropped.load(std::memory_order_relaxed) || m_render.isAborted();
    }
    void drop() { m_dropped.store(true, std::memory_order_relaxed); }

private:
    const AbortTester& m_render;
    std::atomic<bool> m_dropped{false};
};
} // namespace

// The source mask is compared by address, not by its pixels. Width, corner rounding and smoothness
// are not compared, so a shape that carries a prepared mask or distances must come from the same
// settings. A shape without a mask never fits.
template <class T>
bool BevelShape<T>::fits(const RenderContext<T>& context, const BevelSettings& settings) const {
    return mask && source == context.scaledMask && maskRect == context.scaledImageBounds &&
           renderRect == context.scaledMaskRect && limit == settings.measureLimit &&
           placement == settings.placement;
}

template <class T> BevelGeometry bevelGeometry(const BevelSettings& settings, const BevelShape<T>& shape) {
    using F = BevelFilter;
    BevelGeometry g;
    g.placement = settings.placement;
    const ScaledValue& widthValue = settings.width;
    float width = 0;
    // An adaptive value of 10 with a measure of 200 gives 20 pixels; a pixel value of 30 at scale
    // 2 gives 15.
    if (widthValue.mode == ScaledValue::kAdaptive)
        width = static_cast<float>(widthValue.value) * 0.01f *
                (g.placement == F::kInside ? shape.inside : shape.outside);
    else
        width = static_cast<float>(widthValue.value / static_cast<float>(settings.scale));
    // NaN or a negative size from a preset falls to the least width.
    if (!(width >= 1.5f))
        width = 1.5f;
    g.width = std::min(width, 100000.0f);

    g.cornerRadius =
        maxBevelWidth(settings.shape, g.width) * static_cast<float>(settings.roundCorners * 0.01);
    // The first 20 points of smoothness soften the edge and the other 80 blur the top. With a
    // width of 10, a smoothness of 10 gives 0.5 and 0, and 60 gives 1 and 1.75.
    const double smooth = settings.smoothness;
    g.edgeSmoothing = static_cast<float>(clampValue(smooth / 20.0, 0.0, 1.0));
    g.topSmoothing = 0.35f * g.width * static_cast<float>(clampValue((smooth - 20.0) / 80.0, 0.0, 1.0));
    return g;
}

namespace {
bool unblurredTop(const BevelGeometry& g) {
    return g.topSmoothing < 0.01f;
}
} // namespace

template <class T>
std::shared_ptr<const BevelShape<T>> makeBevelShape(const RenderContext<T>& context,
                                                    const BevelSettings& settings, bool prepareMask,
                                                    const Rect& area, const BevelShapeSpares& spares) {
    auto shape = std::make_shared<BevelShape<T>>();
    // These inputs are the ones fits compares, so an input added to the mask or the measures
    // belongs in both places.
    shape->source = context.scaledMask;
    shape->maskRect = context.scaledImageBounds;
    shape->renderRect = context.scaledMaskRect;
    shape->limit = settings.measureLimit;
    shape->placement = settings.placement;
    shape->mask = makeSelectionMask(context.scaledMask, shape->maskRect);
    // The width reads one measure only: the other keeps its 1.
    const bool inside = settings.placement == BevelFilter::kInside;
    auto measureShape = [&] {
        using ResolutionIndependence::MeasuredSides;
        // A limit of 0 goes with a width in pixels, which reads neither measure, so both stay 1.
        if (shape->limit > 0.0f)
            ResolutionIndependence::measureShape(*shape->mask, shape->renderRect, shape->limit, shape->inside,
                                                 shape->outside, *context.abortTester,
                                                 inside ? MeasuredSides::kInside : MeasuredSides::kOutside);
    };
    auto prepareFor = [&](const BevelGeometry& g) {
        BevelHeightMapSettings settings;
        settings.width = g.width;
        settings.cornerRadius = g.cornerRadius;
        settings.edgeSmoothing = g.edgeSmoothing;
        settings.abortTester = context.abortTester;
        // Declared out here so that the lock lasts until prepareBevelMask has returned. When the
        // mutex is taken elsewhere, this does not wait but goes on without the shared scratch.
        std::unique_lock<std::mutex> blurLock;
        if (spares.blur) {
            blurLock = std::unique_lock<std::mutex>(spares.blur->mutex, std::try_to_lock);
            if (blurLock.owns_lock())
                settings.blurScratch = &spares.blur->scratch;
        }
        setBevelMask(settings, shape->mask.get());
        if (!spares.prepared) {
            shape->prepared = prepareBevelMask<T>(settings);
            return;
        }
        shape->prepared = spares.prepared->lend(
            prepareBevelMask<T>(settings, spares.prepared->take(shape->mask->bounds())));
    };
    // Reads shape->prepared, so prepareFor has to run first. The abort tester is an argument
    // because a guess can be dropped while the render goes on.
    auto distancesFor = [&](const BevelGeometry& g, const AbortTester& abortTester) {
        BevelHeightMapSettings settings;
        settings.width = g.width;
        settings.cornerRadius = g.cornerRadius;
        settings.edgeSmoothing = g.edgeSmoothing;
        settings.abortTester = &abortTester;
        settings.preparedMask = shape->prepared.get();
        settings.distanceScratch = spares.distanceScratch;
        settings.placement = g.placement;
        settings.bounds = area;
        settings.topSmoothing = g.topSmoothing;
        // Without a top blur a part reads its distances one pixel beyond itself only.
        if (unblurredTop(g)) {
            // BevelPartHeights reads the distances in place only when they cover its part and one
            // pixel around it, so an area from 0 to 64 is measured from -1 to 65.
            const Rect target = area.inflated(1);
            if (spares.distances)
                return spares.distances->lend(
                    measureUnblurredBevelDistances(settings, spares.distances->take(target)));
            return std::shared_ptr<const SingleChannelImage<float>>(
                measureUnblurredBevelDistances(settings, target));
        }
        // The top is blurred here once, not by every part over a margin as wide as its reach.
        return std::shared_ptr<const SingleChannelImage<float>>(measureSmoothedBevelDistances(settings));
    };
    // Without rounded corners the width does not reach the prepared mask, so
    // it is made while the shape is measured. The measure of a shape that
    // reaches both limits takes longer than the mask, so the distances for
    // those measures start once the mask is ready; they are kept only when
    // the measure agrees, and dropped as soon as it does not.
    const bool prepareBeside = prepareMask && shape->limit > 0.0f && settings.roundCorners == 0;
    BevelShape<T> likeliest;
    std::shared_ptr<const SingleChannelImage<float>> guessed;
    auto measuredLikeliest = [&] {
        // Compared exactly, because any difference in the measure can change the width and with it
        // the distances.
        return inside ? shape->inside == likeliest.inside : shape->outside == likeliest.outside;
    };
    if (prepareBeside) {
        // Taken before the steps start, because measureShape writes the measures while the other
        // step runs. Its width is not final, but the corner radius is 0 and the edge smoothing
        // comes from smoothness alone.
        const BevelGeometry unmeasured = bevelGeometry(settings, *shape);
        ResolutionIndependence::largestMeasures(shape->limit, shape->limit, likeliest.inside,
                                                likeliest.outside);
        DroppableAbortTester guessAbort(*context.abortTester);
        // The rectangles only number two steps: left 0 measures, left 1 prepares the mask and then
        // guesses the distances.
        ParallelParts::forEachRect({Rect(0, 0, 1, 1), Rect(1, 0, 2, 1)}, [&](const Rect& step) {
            if (step.left == 0) {
                try {
                    measureShape();
                } catch (...) {
                    guessAbort.drop();
                    throw;
                }
                if (!measuredLikeliest())
                    guessAbort.drop();
                return;
            }
            // Runs under the render's own abort, since the mask is needed whatever the measure
            // turns out to be.
            prepareFor(unmeasured);
            if (area.isEmpty() || guessAbort.isAborted())
                return;
            try {
                guessed = distancesFor(bevelGeometry(settings, likeliest), guessAbort);
            } catch (const RenderAbortException&) {
                // A dropped guess and an aborted render throw the same exception; only the second
                // may end the render.
                if (context.abortTester->isAborted())
                    throw;
                guessed.reset();
            }
        });
    } else {
        measureShape();
    }
    if (prepareMask) {
        const BevelGeometry g = bevelGeometry(settings, *shape);
        if (!prepareBeside)
            prepareFor(g);
        // The guess may have finished before the measure disagreed, so the two are compared again
        // here.
        if (guessed && measuredLikeliest()) {
            shape->distances = std::move(guessed);
        } else if (!area.isEmpty()) {
            guessed.reset(); // its image may serve again
            shape->distances = distancesFor(g, *context.abortTester);
        }
        // Stays false for an empty area, and a task then measures its own distances from the
        // prepared mask.
        shape->finalDistances = shape->distances != nullptr;
    }
    return shape;
}

template struct BevelShape<uchar>;
template struct BevelShape<ushort>;
template BevelGeometry bevelGeometry(const BevelSettings&, const BevelShape<uchar>&);
template BevelGeometry bevelGeometry(const BevelSettings&, const BevelShape<ushort>&);
template std::shared_ptr<const BevelShape<uchar>>
makeBevelShape(const RenderContext<uchar>&, const BevelSettings&, bool, const Rect&, const BevelShapeSpares&);
template std::shared_ptr<const BevelShape<ushort>> makeBevelShape(const RenderContext<ushort>&,
                                                                  const BevelSettings&, bool, const Rect&,
                                                                  const BevelShapeSpares&);

} // namespace lustrane
