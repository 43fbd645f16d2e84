/*
 * Paints one share of a part's strands: it walks the kept roots from the share's start to its end,
 * collects strands in batches, traces them into the fur image, then masks the area and composites
 * it over the output. A waiting helper can take over half of the area during the loop, so the area
 * may shrink before it is composited. Each call has its own painter copy, batch and layer.
 */
#include "effects/animalfur/AnimalFurStrandJob.h"

#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "image/PixelOperations.h"

#include <cmath>
#include <optional>
#include <vector>

namespace lustrane {

namespace {

// Closes a share however its painting ends.
class ClosedAtExit {
public:
    ClosedAtExit(StrandWorkShare& board, StrandWorkShare::Share& share) : m_board(board), m_share(share) {}
    ~ClosedAtExit() { m_board.close(m_share); }
    ClosedAtExit(const ClosedAtExit&) = delete;
    ClosedAtExit& operator=(const ClosedAtExit&) = delete;

private:
    StrandWorkShare& m_board;
    StrandWorkShare::Share& m_share;
};

} // namespace

template <class T> void AnimalFurStrandJob<T>::paint(const StrandWorkShare::SharePtr& share) {
    StrandWorkShare& shares = *board;
    Rect area = share->area;
    const std::size_t first = share->next.load(std::memory_order_relaxed), n = share->end;
    const bool own = share.get() == ownShare;
    std::optional<ClosedAtExit> closeAtExit;
    // An exception in the loop still closes the share through this guard, but skips the masking
    // and compositing at the end.
    closeAtExit.emplace(shares, *share);

    std::optional<Image<T>> layer;
    layer.emplace(fur, area);
    StrandPainter<T> strands = painter;
    strands.target = &*layer;
    // Roots farther from the area than a strand reaches paint nothing there.
    RectList reach = reachOf(area);

    // Strands wait in a batch, each with its colour, so that the painter traces several at once.
    using Strand = typename StrandPainter<T>::Strand;
    constexpr std::size_t batchSize = StrandPainter<T>::kBatch;
    // Batch entries point into this vector, so it gets its full size here and must not grow while
    // strands wait.
    std::vector<Pixel<T>> colours(batchSize, Pixel<T>(fur.format));
    Strand batch[batchSize];
    std::size_t waiting = 0;
    const auto add = [&](const Pixel<T>& colour, const Vector2<double>& at,
                         const Vector2<double>& direction) {
        if (waiting == batchSize) {
            strands.paintStrands(batch, waiting);
            waiting = 0;
        }
        colours[waiting] = colour;
        batch[waiting] = Strand{&colours[waiting], at, direction};
        ++waiting;
    };

    const SingleChannelImage<T>& edges = roots->edges();
    Pixel<T> colour(fur.format);
    colour.setOpaque();
    for (std::size_t k = first; k < n; ++k) {
        if (k % 200 == 0) {
            if (own && sink)
                sink->update(0.4 + 0.6 * double(k) / double(n));
            context->checkAbort();
            share->next.store(k, std::memory_order_relaxed);
        }
        // A helper waits: the strands so far go onto the whole area, the rest onto the half kept.
        if (share->asked.load(std::memory_order_relaxed)) {
            // The flush has to come before answer, because the waiting strands belong to the area
            // as it was before the split.
            strands.paintStrands(batch, waiting);
            waiting = 0;
            if (shares.answer(*share, k, area)) {
                layer.emplace(fur, area);
                strands.target = &*layer;
                reach = reachOf(area);
            }
        }
        const StrandRoot& root = kept[k];
        if (!anyContains(reach, IntPoint{root.x, root.y}))
            continue;
        Pixel<T> at(source->format);
        at.attach(const_cast<T*>(source->pixelPtr(root.x, root.y)));
        copySamples(colour, at);
        if (patterned && root.jitter != 0.0) {
            // A speckled root moves by half its jitter toward white or black, so -0.3 gives 0.15
            // toward black; other roots move by the full amount toward the base colour, whatever
            // the sign.
            double j = root.jitter;
            if (root.speckled) {
                j *= 0.5;
                blendToward(std::fabs(j), colour, j > 0.0 ? white : black, colour);
            } else {
                blendToward(std::fabs(j), colour, base, colour);
            }
        }
        const double x = root.x, y = root.y;
        const Vector2<double> d = polarToVector(1.0, waves->valueAtPoint(x, y) + mainAngle);
        add(colour, {x, y}, d);
        if (seamless || !root.edgeStrand)
            continue;
        // The differences read one pixel to each side of the root, which the edge map's extra
        // border leaves room for even at the mask's rim.
        const double gx = double(edges.at(root.x + 1, root.y)) - double(edges.at(root.x - 1, root.y));
        const double gy = double(edges.at(root.x, root.y + 1)) - double(edges.at(root.x, root.y - 1));
        const double m = std::sqrt(gx * gx + gy * gy);
        // Roots where the mask is nearly flat get no second strand; with an edgeSlope of zero or
        // more this also keeps m above zero for the divisions below.
        if (!(m > 0.02 * edgeSlope))
            continue;
        const double e = clampValue(m / edgeSlope, 0.0, 1.0);
        const Vector2<double> outward(-gx / m, -gy / m);
        // The outward direction turned by 30 degrees (cosine 0.86603, sine 0.5): (1, 0) becomes
        // (0.86603, -0.5).
        const Vector2<double> turned(0.86603 * outward.x + 0.5 * outward.y,
                                     -0.5 * outward.x + 0.86603 * outward.y);
        // With e = 0.5 and an edge cover of 1 this lies halfway between the hair's own direction
        // and the turned one; a blend of unit vectors is usually shorter than one, so it is
        // normalized before use.
        Vector2<double> d2 = d + (turned - d) * (e * edgeCover);
        add(colour, {x, y}, d2.normalize());
    }
    strands.paintStrands(batch, waiting);
    // Once closed, the area is this share's for good.
    closeAtExit.reset();

    if (!drawsOutside)
        alphaTimesMask(area, fur, roots->mask(), fur);
    compositeOver(area, fur, *out, *out);
}

template <class T> RectList AnimalFurStrandJob<T>::reachOf(const Rect& area) const {
    return furReach(area, inputBounds, shape, length, strandWidth, seamless ? &wrapTile : nullptr).roots;
}

template class AnimalFurStrandJob<uchar>;
template class AnimalFurStrandJob<ushort>;

} // namespace lustrane
