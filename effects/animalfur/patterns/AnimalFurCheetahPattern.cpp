#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurDrawer.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/animalfur/patterns/AnimalFurPerturber.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/fields/SpotPlacer.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

namespace {

// Distance from p to the farthest pixel of rect.
double farthestCorner(const Rect& rect, const Vector2<double>& p) {
    const double dx = std::max(std::fabs(p.x - rect.left), std::fabs(p.x - (rect.right - 1)));
    const double dy = std::max(std::fabs(p.y - rect.top), std::fabs(p.y - (rect.bottom - 1)));
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Evenly spaced round spots with ragged rims.
template <class T> void drawCheetahPattern(const AnimalFurPatternCall<T>& call) {
    using namespace animalfur;
    const RenderContext<T>& ctx = call.context;
    const double scale = ctx.inverseScale;

    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> mark = animalFurPatternColor<T>(call.coat.spot, call.input.format);
    call.pattern.fillWithPixel(base);

    const AnimalFurPatternSettings s = call.coat.settings;
    const double spacingFull = s.spacing;
    const double spacingRender = call.coat.renderSpacing;

    SpotPlacer placer(s.seed, ctx.maskRect, spacingFull, s.tile, 1);
    const double from = call.progressFrom, to = call.progressTo;
    const double mid = (from + to) / 2;
    placer.scatter(abortTesterOrNever(ctx.abortTester), call.sink, from, mid, 2, 1.48);
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, scale);

    AnimalFurDrawer<T> drawer(call.pattern, mark, s.tile);
    // The radius follows the asked-for spacing, not the placer's (capped when tiling), so big
    // spots on a small tile overlap.
    const double radius = (0.01 * s.size * 0.4 + 0.1) * spacingRender;
    const double radiusFull = (s.size * 0.01 * 0.4 + 0.1) * spacingFull;
    const AnimalFurPerturber perturber(s, scale, ctx.scaledMaskRect, spacingFull, radius, radiusFull);

    const Rect clip = call.pattern.bounds();
    const Rect& tile = ctx.scaledMaskRect;
    // Once a spot covers the whole tile the coat is solid, and painting the mark colour over
    // itself changes nothing: big spots on a small tile would otherwise cost many tile areas each.
    bool solid = false;
    const std::size_t n = centres.size();
    for (std::size_t i = 0; i < n; ++i) {
        call.checkAbort();
        if (call.sink)
            call.sink->update(mid + (to - mid) * double(i) / double(n));
        if (solid)
            continue;
        if (s.tile && radius - perturber.maxPerturbation() - 1.5 >= farthestCorner(tile, centres[i])) {
            call.pattern.fillRectWithPixel(mark, tile);
            solid = true;
            continue;
        }
        LustraneRasterize::drawPerturbedDisc(drawer, clip, centres[i], radius, perturber, 1.5, s.tile, tile);
    }
}

template void drawCheetahPattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawCheetahPattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
