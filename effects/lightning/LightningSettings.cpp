/*
 * Reads Lightning's parameters into the numbers that the bolt generator and the drawing take. The
 * end points come first, because the arc's thickness follows from the distance between them and
 * the glow's width follows from the thickness. lightningArcThickness runs the same two steps
 * alone, so its result matches the one a render uses for the same bounds.
 */
#include "effects/lightning/LightningSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/lightning/LightningFilter.h"
#include "effects/lightning/LightningPointsValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

struct Ends {
    DoublePoint start, end;
};

// The ends in pixels, kept within one image size of the image: a stored point a
// million image widths away would build a bolt that no memory holds.
Ends endsOf(const ParameterMap& parameters, const Rect& bounds, const Rect& wholeImage) {
    LightningPointsValue points;
    points.fromString(getStringParameter(parameters, LightningFilter::kPoints));
    // At least 1, so an empty image still leaves a usable range. With edges at 0, 4000 and 0, 3000
    // the reach is 4000: x stays within -4000 to 8000 and y within -4000 to 7000.
    const double reach = std::max(1, std::max(wholeImage.width(), wholeImage.height()));
    const auto keep = [&](DoublePoint p) {
        p.x = clampToRange(p.x, wholeImage.left - reach, wholeImage.right + reach);
        p.y = clampToRange(p.y, wholeImage.top - reach, wholeImage.bottom + reach);
        return p;
    };
    return Ends{keep(points.startPixels(bounds)), keep(points.endPixels(bounds))};
}

// The setting is a share of the arc's length, with 100 meaning 4 % of it. A setting of 16 on an
// arc 1000 pixels long gives 6.4; below about 313 pixels the floor of 2 takes over.
double thicknessFor(const ParameterMap& parameters, const Ends& ends) {
    const double length = std::hypot(ends.end.x - ends.start.x, ends.end.y - ends.start.y);
    const int thickness = getIntParameterInRange(parameters, LightningFilter::kThickness, 1, 100);
    return std::max(2.0, thickness * 0.01 * 0.04 * length);
}

} // namespace

double lightningArcThickness(const ParameterMap& parameters, const Rect& bounds, const Rect& wholeImage) {
    return thicknessFor(parameters, endsOf(parameters, bounds, wholeImage));
}

LightningSettings LightningSettings::read(const ParameterMap& parameters, const Rect& maskRect,
                                          const Rect& imageBounds, const Rect& wholeImageBounds) {
    using F = LightningFilter;
    // The reader measures against the image bounds at scale 1, while the end points use s.bounds,
    // which follows the selection.
    const EffectParameterReader reader(parameters, imageBounds, 1.0);
    LightningSettings s;
    s.bounds = selectionOrImageBounds(maskRect, imageBounds);
    const Ends ends = endsOf(parameters, s.bounds, wholeImageBounds);
    const DoublePoint a = ends.start;
    DoublePoint b = ends.end;
    // A bolt needs some length and direction. Ends can coincide as stored or because clamping
    // moved both to the same corner, so this test comes after endsOf.
    if (a == b) {
        b.x += 3.0;
        b.y += 3.0;
    }
    // Uses the ends before the nudge, so coinciding points get the minimum thickness of 2.
    s.thickness = thicknessFor(parameters, ends);
    s.taper = reader.flag(F::kTaper);
    s.start = BoltPoint{a.x, a.y, 0.5 * s.thickness, false};
    // Each end carries half the thickness; a tapered arc narrows to zero here.
    s.end = BoltPoint{b.x, b.y, s.taper ? 0.0 : 0.5 * s.thickness, false};
    s.seed = reader.integer(F::kSeed);
    s.branching = reader.integer(F::kBranching);
    s.branchSpread = reader.integer(F::kBranchSpread);
    s.jaggedness = reader.integer(F::kJaggedness);
    s.glowOpacity = reader.integer(F::kGlowOpacity) * 0.01;
    // In pixels, growing with the arc: a setting of 25 on a thickness of 6.4 gives 16.
    s.glowWidth = reader.integer(F::kGlowWidth) * 0.1 * s.thickness;
    // Maps 0 to 100 onto 0.1 to 1.0, so the size never reaches zero; 50 gives 0.55.
    s.flashSize = reader.integer(F::kFlashSize) * 0.01 * 0.9 + 0.1;
    s.flashPerspective = reader.integer(F::kFlashPerspective) * 0.01;
    s.innerColor = reader.color(F::kInnerColor);
    s.outerColor = reader.color(F::kOuterColor);
    return s;
}

} // namespace lustrane
