/*
 * Works out the size and turn shared by a render's scales, then tabulates one scale's bump so that
 * the scales can sample it instead of evaluating the profile. The geometry comes first, as its
 * reach bounds the template's rectangle. If the table would be too large, none is made and
 * sampleProfile() blends profile values on demand, so callers get a height either way.
 */
#include "effects/reptileskin/ReptileSkinTemplate.h"

#include "image/ParallelParts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lustrane {

ReptileSkinScaleGeometry ReptileSkinScaleGeometry::of(const ReptileSkinSettings& s,
                                                      const ReptileSkinLattice& lattice) {
    ReptileSkinScaleGeometry g;
    const double degrees = s.seamless ? s.snappedOrientation() : s.orientation;
    g.theta = degrees * 0.017453292;
    // The added 1 keeps a top for a surface height of 0; a height of 50 with a feature size of 20
    // gives 0.5 · 20 + 1 = 11.
    g.height = s.surfaceHeight / 100.0 * lattice.featureSize + 1.0;
    // The reach runs from 1.4 to 4 spacings: distortion 50 and aspect 1.5 give 0.5 + 0.25 = 0.75,
    // so m = 1.4 + 1.95 = 3.35.
    const double m =
        1.4 + 2.6 * std::clamp(s.distortion / 100.0 + 0.5 * std::clamp(s.aspect - 1.0, 0.0, 1.0), 0.0, 1.0);
    g.reachX = m * lattice.spacingX;
    g.reachY = m * lattice.spacingY;
    return g;
}

double ReptileSkinScaleTemplate::sampleProfile(const double p[2]) const {
    const int x0 = static_cast<int>(std::floor(p[0])), y0 = static_cast<int>(std::floor(p[1]));
    const double fx = p[0] - x0, fy = p[1] - y0;
    const double q00 = valueAt(x0, y0), q01 = valueAt(x0, y0 + 1);
    const double q10 = valueAt(x0 + 1, y0), q11 = valueAt(x0 + 1, y0 + 1);
    // Four equal corners return their value exactly, free of the rounding the weights would bring.
    if (q00 == q01 && q10 == q11 && q00 == q10)
        return q00;
    return (1.0 - fx) * (1.0 - fy) * q00 + (1.0 - fx) * fy * q01 + (1.0 - fy) * fx * q10 + fx * fy * q11;
}

namespace {

// The farthest offset along one axis of rect, each way, whose height is above 0. The profile falls
// with |x| and with |y|, so no pixel off the axes lies further out.
int axisExtent(const ReptileSkinScaleTemplate& bump, int from, int to, bool alongX) {
    // Starting at the far negative end, the first height above 0 sets the extent, and nearer
    // offsets are then skipped unevaluated. The result is 0 if nothing beyond the centre is above
    // 0.
    int extent = 0;
    for (int i = from; i < to; ++i)
        if (std::abs(i) > extent && (alongX ? bump.valueAt(i, 0) : bump.valueAt(0, i)) > 0.0)
            extent = std::abs(i);
    return extent;
}

} // namespace

void makeReptileSkinScaleTemplate(const ReptileSkinLattice& lattice, const ReptileSkinScaleGeometry& geometry,
                                  double renderPixels, ReptileSkinScaleTemplate& out) {
    // valueAt() reads lattice, height and rect, so all three must be set before axisExtent()
    // probes the bump.
    out.lattice = lattice;
    out.height = geometry.height;
    Rect t(static_cast<int>(std::floor(-geometry.reachX)), static_cast<int>(std::floor(-geometry.reachY)),
           static_cast<int>(std::ceil(geometry.reachX)), static_cast<int>(std::ceil(geometry.reachY)));
    t.rotatedBounds(geometry.theta, IntPoint{0, 0});
    out.rect = t;
    // Provisional extents, taken from the whole rectangle; they stand when no table is made.
    out.extentX = std::max(std::abs(t.left), std::abs(t.right));
    out.extentY = std::max(std::abs(t.top), std::abs(t.bottom));
    out.samples.reset();
    // Only the footprint needs a table: rect reaches as far as a distorted neighbour may lie.
    const int fx = axisExtent(out, t.left, t.right, true) + 1, fy = axisExtent(out, t.top, t.bottom, false) + 1;
    // One pixel more than the extent keeps a border of zeros for the bilinear blend where rect
    // allows it: an extent of 7 holds -8 to 8, the right and bottom sides being exclusive.
    const Rect held = Rect::intersected(t, Rect(-fx, -fy, fx + 1, fy + 1));
    // The product is taken in double, as the int product of two large sides could overflow.
    if (static_cast<double>(held.width()) * held.height() > std::max(ReptileSkinScaleTemplate::kLimit, renderPixels))
        return;
    out.samples = std::make_unique<SingleChannelImage<double>>(held);
    SingleChannelImage<double>& samples = *out.samples;
    // The strips share no pixel, so the parts write to the table without locking.
    ParallelParts::forEachRect(held.splitIntoStrips(4 * ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   for (int y = strip.top; y < strip.bottom; ++y)
                                       for (int x = strip.left; x < strip.right; ++x)
                                           samples.at(x, y) = out.valueAt(x, y);
                               });
    // With the table filled, the extents shrink to the farthest pixels really above 0.
    int bx = 0, by = 0;
    for (int y = held.top; y < held.bottom; ++y)
        for (int x = held.left; x < held.right; ++x)
            if (samples.at(x, y) > 0.0) {
                bx = std::max(bx, std::abs(x));
                by = std::max(by, std::abs(y));
            }
    out.extentX = bx;
    out.extentY = by;
}

} // namespace lustrane
