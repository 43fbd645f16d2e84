#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurDrawer.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/animalfur/patterns/AnimalFurPerturber.h"
#include "renderkit/fields/CellEdge.h"
#include "renderkit/fields/SpotPlacer.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <vector>

namespace lustrane {

namespace {

// The cell's sides as the rasteriser's edges; both keep the inside on the normal side.
void toPolygon(const CellPolygon& cell, LustraneRasterize::Polygon& out) {
    out.clear();
    for (const CellEdge& e : cell)
        out.push_back(LustraneRasterize::PolygonEdge{e.start(), e.line.direction, e.tMax - e.tMin});
}

} // namespace

// A net of polygonal patches (shrunk Voronoi cells) with wobbling outlines.
template <class T> void drawGiraffePattern(const AnimalFurPatternCall<T>& call) {
    using namespace animalfur;
    const RenderContext<T>& ctx = call.context;
    const double scale = ctx.inverseScale;

    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> mark = animalFurPatternColor<T>(call.coat.spot, call.input.format);
    call.pattern.fillWithPixel(base);

    const AnimalFurPatternSettings s = call.coat.settings;

    SpotPlacer placer(s.seed, ctx.maskRect, s.spacing, s.tile, 1);
    const double from = call.progressFrom, to = call.progressTo;
    const double mid = (from + to) / 2;
    placer.scatter(abortTesterOrNever(ctx.abortTester), call.sink, from, mid, 2, 1.48);
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, 1.0);

    // The placer's spacing: capped to the tile when tiling.
    const double f = placer.spacing();
    const AnimalFurGiraffePerturber perturber(s, scale, ctx.scaledMaskRect, 0.6 * f, s.variation * 0.004);
    AnimalFurDrawer<T> drawer(call.pattern, mark, s.tile);
    const double gap = (s.size * 0.01 * -0.39 + 0.4) * f;

    const Rect clip = call.pattern.bounds();
    CellPolygon cell;
    LustraneRasterize::Polygon polygon;
    const std::size_t n = centres.size();
    for (std::size_t i = 0; i < n; ++i) {
        call.checkAbort();
        if (call.sink)
            call.sink->update(mid + (to - mid) * double(i) / double(n));
        placer.voronoiCell(centres[i], gap, cell, scale);
        toPolygon(cell, polygon);
        LustraneRasterize::fillDisplacedPolygon(drawer, clip, polygon, perturber, 1.5, s.tile,
                                                ctx.scaledMaskRect);
    }
}

template void drawGiraffePattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawGiraffePattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
