/*
 * Turns the stored parameters into the numbers and images that the tasks of a render share. Sizes
 * are first brought to render pixels, then the selection mask is prepared, and last the edge
 * distances are measured over the visible area. Each step feeds the next, so the order matters.
 * The large images come from the spares when there are any. An abort on the way is swallowed and
 * leaves the later fields unset, which the tasks must tolerate until they see the abort
 * themselves.
 */
#include "effects/chrome/ChromeSettings.h"

#include "effects/chrome/ChromeFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/EffectParameters.h"
#include "effects/frame/SelectionMask.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "image/RenderException.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/MaximumDiskTransform.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lustrane {

// With empty spares nothing is borrowed, and every large image is made anew.
template <class T> ChromeSettings<T> ChromeSettings<T>::read(const RenderContext<T>& context) {
    return read(context, BevelShapeSpares());
}

template <class T>
ChromeSettings<T> ChromeSettings<T>::read(const RenderContext<T>& context, const BevelShapeSpares& spares) {
    using F = ChromeFilter;
    const ParameterMap& parameters = *context.parameters;
    const EffectParameterReader reader(parameters, context.wholeImageBounds, context.inverseScale);
    ChromeSettings s;
    const AbortTester& abortTester = abortTesterOrNever(context.abortTester);
    s.scale = reader.scale();
    s.shape = makeSelectionMask(context.scaledMask, context.scaledImageBounds);
    const Rect& bounds = context.scaledMaskRect;
    // A whole-image render has no outside to bevel into.
    s.placement =
        bounds.sameSize(context.scaledImageBounds) ? F::kInside : getIntParameter(parameters, F::kPlacement);

    // An adaptive width is a percentage of the size measured in the shape: 50 with an inside
    // measure of 80 gives 40 pixels. A fixed width is in full-size pixels: 30 at scale 2 gives 15.
    const ScaledValue widthValue = parseScaledValue(reader.text(F::kWidth));
    float width = 0.0f;
    if (widthValue.mode == ScaledValue::kAdaptive) {
        const float limit = percentToPixels(context.wholeImageBounds, static_cast<float>(s.scale),
                                            parameterScaleFactor(F::kWidth), 100.0);
        // Start at 1 so that an aborted measurement still leaves a defined width, which for 50
        // percent is 0.5 and is then raised to 1.5.
        float inside = 1.0f;
        float outside = 1.0f;
        try {
            ResolutionIndependence::measureShape(*s.shape, bounds, limit, inside, outside,
                                                 abortTesterOrNever(context.abortTester));
        } catch (const RenderAbortException&) {
            // The tasks see the abort at their first row and end the render with it.
        }
        width = static_cast<float>(widthValue.value) * 0.01f * (s.placement == F::kInside ? inside : outside);
    } else {
        width = static_cast<float>(widthValue.value / static_cast<float>(s.scale));
    }
    // NaN or a negative size from a preset falls to the least width.
    if (!(width >= 1.5f))
        width = 1.5f;
    // The upper cap also catches an infinite width, which passes the test above.
    s.width = std::min(width, 100000.0f);

    const double smoothness = reader.number(F::kSmoothness);
    s.cornerRadius =
        maxBevelWidth(bounds, s.width) * static_cast<float>(reader.integer(F::kRoundCorners) * 0.01);
    s.height = static_cast<float>(reader.integer(F::kHeight) * 0.01);
    // Smoothness acts in two spans. Up to 20 it raises edgeSmoothing to 1; beyond 20 it widens the
    // blur of the top. At 10 the edge gets 0.5 and the top none; at 60 with a width of 40 the edge
    // gets 1 and the top 0.35 * 40 * 0.5 = 7 pixels.
    s.edgeSmoothing = static_cast<float>(clampValue(smoothness / 20.0, 0.0, 1.0));
    const float g = clampValue((static_cast<float>(smoothness) - 20.0f) / 80.0f, 0.0f, 1.0f);
    s.topSmoothing = 0.35f * s.width * g;
    s.profile.reset();
    s.profile.fromString(reader.text(F::kProfile));

    s.surface = getIntParameter(parameters, F::kSurface);
    // In full-size pixels: the texture divides by the scale itself.
    s.bumpSpacing = reader.fullSize(F::kBumpSpacing);
    s.bumpDepth = static_cast<float>(reader.integer(F::kBumpDepth));
    s.seed = getIntParameter(parameters, F::kSeed);

    s.lighting.setDefaults();
    s.lighting.fromString(reader.text(F::kLighting));
    s.tint = reader.color(F::kTintColor);
    // The share left untinted: an amount of 30 gives 0.7.
    s.keep = clampValue(1.0 - reader.integer(F::kTintAmount) * 0.01, 0.0, 1.0);

    BevelHeightMapSettings m;
    m.width = s.width;
    m.cornerRadius = s.cornerRadius;
    m.edgeSmoothing = s.edgeSmoothing;
    m.abortTester = &abortTester;
    setBevelMask(m, s.shape.get());
    s.clip = bounds;
    if (s.placement == F::kOutside)
        s.clip.inflate(F::outsideMargin(s.width, smoothness));
    try {
        {
            // The scratch is shared between renders, so it is used only under its mutex. If
            // another render holds it, this one goes on without it instead of waiting.
            std::unique_lock<std::mutex> blurLock;
            if (spares.blur) {
                blurLock = std::unique_lock<std::mutex>(spares.blur->mutex, std::try_to_lock);
                if (blurLock.owns_lock())
                    m.blurScratch = &spares.blur->scratch;
            }
            if (spares.prepared)
                s.prepared =
                    spares.prepared->lend(prepareBevelMask<T>(m, spares.prepared->take(s.shape->bounds())));
            else
                s.prepared = prepareBevelMask<T>(m);
            // Cleared while the lock is still held, so the measuring below cannot touch the
            // scratch after another render has taken it.
            m.blurScratch = nullptr;
        }
        // The tiles cover the clip (the output beyond it keeps the picture); a part outside
        // the measured distances measures its own.
        const Rect area = Rect::intersected(s.clip, context.outputRect);
        // For an empty area the distances stay null, and buildHeights measures its own.
        if (!area.isEmpty()) {
            m.preparedMask = s.prepared.get();
            m.placement = s.placement;
            m.topSmoothing = s.topSmoothing;
            m.bounds = area;
            m.distanceScratch = spares.distanceScratch;
            // Set before measuring, so after an abort it can be true with no distances; readers
            // have to test both.
            s.finalDistances = s.surface == F::kNoSurface;
            if (!s.finalDistances) {
                // As far as any tile's own height map reaches.
                s.distances = measureBevelDistances(m, bevelHeightMapBounds(m));
            } else if (s.topSmoothing >= 0.01f) {
                // The top blurred here once, not by every tile over a margin as wide as its reach.
                s.distances = measureSmoothedBevelDistances(m);
            } else if (spares.distances) {
                // The margin matches the reach that buildHeights asks for around a part, so a tile
                // inside the area can use these distances in place.
                const Rect target = area.inflated(kHeightReach);
                s.distances =
                    spares.distances->lend(measureUnblurredBevelDistances(m, spares.distances->take(target)));
            } else {
                s.distances = measureUnblurredBevelDistances(m, area.inflated(kHeightReach));
            }
        }
    } catch (const RenderAbortException&) {
        // As above: the tasks end the render.
    }
    return s;
}

template struct ChromeSettings<uchar>;
template struct ChromeSettings<ushort>;

} // namespace lustrane
