/*
 * Lays out and paints a coat of shrunken polygonal cells. The layout scatters seeded centres, cuts
 * a Voronoi cell round each one and stores the cells as rasteriser polygons, along with the
 * spacing the placer really used. The drawing fills the image with the base colour, takes a ready
 * layout or makes its own, then fills each polygon in the mark colour with a displaced edge.
 * Layout and drawing each get half of the progress range.
 */
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurDrawer.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/animalfur/patterns/AnimalFurPerturber.h"
#include "renderkit/fields/CellEdge.h"
#include "renderkit/fields/SpotPlacer.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <optional>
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

template <class T>
AnimalFurGiraffePatches layOutGiraffePatches(const RenderContext<T>& ctx, const AnimalFurCoatParameters& coat,
                                             ProgressUpdateSink* sink, double from, double to) {
    AnimalFurGiraffePatches patches;
    const AnimalFurPatternSettings s = coat.settings;
    SpotPlacer placer(s.seed, ctx.maskRect, s.spacing, s.tile, 1);
    placer.scatter(abortTesterOrNever(ctx.abortTester), sink, from, to, 2, 1.48);
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, 1.0);

    // The placer's spacing: capped to the tile when tiling.
    const double f = placer.spacing();
    patches.spacing = f;
    // The shrinkage falls as the size grows: 0.4 of the spacing at size 0, 0.205 at size 50 and
    // 0.01 at size 100, so larger sizes leave thinner bands between the patches.
    const double gap = (s.size * 0.01 * -0.39 + 0.4) * f;
    CellPolygon cell;
    // Outline i belongs to centre i, so an open cell keeps its place as an empty outline.
    patches.outlines.resize(centres.size());
    // The drawing polls abort once per patch.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        placer.voronoiCell(centres[i], gap, cell, ctx.inverseScale);
        toPolygon(cell, patches.outlines[i]);
    }
    return patches;
}

// A net of polygonal patches (shrunk Voronoi cells) with wobbling outlines.
template <class T> void drawGiraffePattern(const AnimalFurPatternCall<T>& call) {
    using namespace animalfur;
    const RenderContext<T>& ctx = call.context;
    const double scale = ctx.inverseScale;

    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> mark = animalFurPatternColor<T>(call.coat.spot, call.input.format);
    call.pattern.fillWithPixel(base);

    const AnimalFurPatternSettings s = call.coat.settings;
    const double from = call.progressFrom, to = call.progressTo;
    const double mid = (from + to) / 2;
    std::optional<AnimalFurGiraffePatches> own;
    if (!call.layout || !call.layout->giraffe)
        own = layOutGiraffePatches(ctx, call.coat, call.sink, from, mid);
    // own is empty only when the layout holds Giraffe patches, so one of the two is there to refer
    // to. Nothing is copied, and own has to live as long as this reference.
    const AnimalFurGiraffePatches& patches = own ? *own : *call.layout->giraffe;

    const double f = patches.spacing;
    const AnimalFurGiraffePerturber perturber(s, scale, ctx.scaledMaskRect, 0.6 * f, s.variation * 0.004);
    AnimalFurDrawer<T> drawer(call.pattern, mark, s.tile);

    const Rect clip = call.pattern.bounds();
    const std::size_t n = patches.outlines.size();
    for (std::size_t i = 0; i < n; ++i) {
        call.checkAbort();
        // With a range of 0 to 0.9 and four patches this reports 0.45, 0.5625, 0.675 and 0.7875;
        // the end of the range is not reported here.
        if (call.sink)
            call.sink->update(mid + (to - mid) * double(i) / double(n));
        LustraneRasterize::fillDisplacedPolygon(drawer, clip, patches.outlines[i], perturber, 1.5, s.tile,
                                                ctx.scaledMaskRect);
    }
}

// The template bodies are in this source file, so each sample type used elsewhere needs its
// instantiation here.
template AnimalFurGiraffePatches layOutGiraffePatches(const RenderContext<uchar>&,
                                                      const AnimalFurCoatParameters&, ProgressUpdateSink*,
                                                      double, double);
template AnimalFurGiraffePatches layOutGiraffePatches(const RenderContext<ushort>&,
                                                      const AnimalFurCoatParameters&, ProgressUpdateSink*,
                                                      double, double);
template void drawGiraffePattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawGiraffePattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
