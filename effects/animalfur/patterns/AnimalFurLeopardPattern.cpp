/*
 * Lays out and paints a coat of filled cells ringed by dots. For each scattered centre the layout
 * cuts two Voronoi cells: the outer one becomes the outline to fill, and the slightly smaller
 * inner one is the path along which the dots are strewn. The drawing takes those marks from the
 * call's layout or works them out itself, then paints each cell's fill and its dots with noisy
 * edges. It derives the gap and the dot radius again from the stored spacing, so those formulas
 * must stay the same in both functions.
 */
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurDrawer.h"
#include "effects/animalfur/patterns/AnimalFurLeopardPerturber.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "image/RandomGenerator.h"
#include "renderkit/fields/CellEdge.h"
#include "renderkit/fields/CumulativeMap.h"
#include "renderkit/fields/SpotPlacer.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace lustrane {

namespace {

// A cell's sides as the rasteriser's edges; both run clockwise with the inside on the normal side.
void toPolygon(const CellPolygon& cell, LustraneRasterize::Polygon& out) {
    out.clear();
    for (const CellEdge& e : cell) {
        const Point2D start = e.start();
        out.push_back(LustraneRasterize::PolygonEdge{
            LustraneRasterize::Point(start.x, start.y),
            LustraneRasterize::Point(e.line.direction.x, e.line.direction.y), e.tMax - e.tMin});
    }
}

} // namespace

template <class T>
AnimalFurLeopardMarks layOutLeopardMarks(const RenderContext<T>& context, const AnimalFurCoatParameters& coat,
                                         ProgressUpdateSink* sink, double from, double to) {
    AnimalFurLeopardMarks marks;
    const Rect& area = context.maskRect;
    const AnimalFurPatternSettings s = coat.settings;
    // An empty mask gives no cells and a spacing of 0, and the drawing returns early in the same
    // case.
    if (area.isEmpty())
        return marks;
    const AbortTester& abortTester = abortTesterOrNever(context.abortTester);
    SpotPlacer placer(s.seed, area, s.spacing, s.tile, 1);
    placer.scatter(abortTester, sink, from, to, 2, 1.48);
    std::vector<Vector2<double>> centres;
    placer.allSpots(centres, 1.0);
    const double spacing = placer.spacing(); // capped when tilable
    marks.spacing = spacing;
    // One generator serves all cells in turn: two draws per cell, then one per dot. Adding,
    // dropping or reordering a draw changes every ring after it for the same seed.
    RandomGenerator random(s.seed);

    const double scale = context.inverseScale;
    // Size 0 gives 0.49 of the spacing, size 50 gives 0.295 and size 100 gives 0.10, so cells grow
    // with the size.
    const double gap = (0.49 - 0.39 * s.size / 100.0) * spacing;
    // In render pixels, unlike the gap: a spacing of 40 at scale 2 gives a radius of 3 and a step
    // of 6.
    const double dotRadius = spacing / scale * 0.15;
    const double dotStep = 2.0 * dotRadius;
    CellPolygon outer, inner;
    const std::size_t n = centres.size();
    marks.cells.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        context.checkAbort();
        AnimalFurLeopardMarks::Cell& cell = marks.cells[i];
        placer.voronoiCell(centres[i], gap, outer, scale);
        // The dots' path lies further in than the outline by half a dot radius, 0.075 of the
        // spacing.
        placer.voronoiCell(centres[i], gap + 0.5 * 0.15 * spacing, inner, scale);
        toPolygon(outer, cell.outline);

        const CumulativeMap<CellEdge> ring(inner);
        const double perimeter = ring.total();
        // Rounded to the nearest whole number. A perimeter of 60 with a step of 6 gives 10 pairs,
        // so 20 dots about one radius apart, which makes neighbours overlap into a ring. A
        // perimeter of 0 gives no dots and no slots.
        const int pairs = static_cast<int>(std::floor(perimeter / dotStep + 0.5));
        const int dots = 2 * pairs;
        const double jitter = random.uniformBetween(0.0, 0.005 * s.variation);
        // At variation 100 the jitter reaches up to 0.5. With 20 dots and a jitter of 0.3 there
        // are 26 slots, and the 6 spare ones leave about 23 % of the ring open.
        const int slotCount = static_cast<int>(std::floor(dots * (jitter + 1.0) + 0.5));
        double phase = random.uniform();
        // More slots than dots: one dot at a random place in each slot, the spare slots an opening.
        const double slotWidth = slotCount > 0 ? 1.0 / slotCount : 0.0;
        cell.dots.reserve(static_cast<std::size_t>(std::max(dots, 0)));
        for (int d = 0; d < dots; ++d) {
            const double r = random.uniformBetween(0.0, slotWidth);
            // The phase starts at a random place and is not brought back below 1, so this distance
            // can exceed one perimeter.
            const auto entry = ring.lookup((r + phase) * perimeter);
            const Point2D p = entry.item->line.pointAt(entry.item->tMin + entry.remainder);
            cell.dots.emplace_back(p.x, p.y);
            phase += slotWidth;
        }
    }
    return marks;
}

// Rosettes: every Voronoi cell of an even scatter, shrunk to leave base-colour bands, is filled with
// a colour near the base and given a noisy outline, then ringed just inside by small dark dots with
// an opening of random length.
template <class T> void drawLeopardPattern(const AnimalFurPatternCall<T>& call) {
    const RenderContext<T>& context = call.context;
    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> spot = animalFurPatternColor<T>(call.coat.spot, call.input.format);
    const AnimalFurPatternSettings s = call.coat.settings;

    call.pattern.fillWithPixel(base);
    if (context.maskRect.isEmpty())
        return;

    const double mid = (call.progressFrom + call.progressTo) / 2.0;
    std::optional<AnimalFurLeopardMarks> own;
    if (!call.layout || !call.layout->leopard)
        own = layOutLeopardMarks(context, call.coat, call.sink, call.progressFrom, mid);
    const AnimalFurLeopardMarks& marks = own ? *own : *call.layout->leopard;
    const double spacing = marks.spacing;

    // 70 % of the way from the spot to the base colour.
    Pixel<T> fill(base.format);
    for (int i = 0; i < base.format.colourChannels; ++i) {
        // The added 0.5 turns the cast's truncation into rounding: spot 40 and base 200 give
        // 152.5, stored as 152. The clamp catches two full samples, which would end half a step
        // above the maximum.
        const double v =
            spot.colorSamples()[i] + (base.colorSamples()[i] - spot.colorSamples()[i]) * 0.7 + 0.5;
        fill.colorSamples()[i] = static_cast<T>(std::clamp(v, 0.0, double(AnimalFurDrawer<T>::kFull)));
    }
    AnimalFurDrawer<T> dotDrawer(call.pattern, spot, s.tile);
    AnimalFurDrawer<T> fillDrawer(call.pattern, fill, s.tile);

    const double scale = context.inverseScale;
    const Rect& tile = context.scaledMaskRect;
    const double gap = (0.49 - 0.39 * s.size / 100.0) * spacing;
    // The outline's noise cell is three times what the gap leaves of half the spacing: 0.615 of
    // the spacing at size 50, but only 0.03 at size 0.
    AnimalFurLeopardPerturber outline(s, scale, tile, 3.0 * (0.5 * spacing - gap), 0.003 * s.variation);
    // The dots' noise cell is 1.5 dot radii wide, so the amplitude runs from 0.3 of the radius at
    // variation 0 to 0.9 at variation 100 and stays below the radius.
    AnimalFurLeopardPerturber dotEdge(s, scale, tile, 1.5 * 0.15 * spacing, 0.2 + 0.4 * s.variation / 100.0);
    if (marks.cells.empty())
        return;

    const double dotRadius = spacing / scale * 0.15;
    const Rect clip = call.pattern.bounds();
    // The boxes of neighbouring cells and dots overlap, so most pixels are asked for more than once.
    outline.keepValuesIn(clip);
    dotEdge.keepValuesIn(clip);
    const std::size_t n = marks.cells.size();
    // Each cell's dots follow its own fill, so that they lie on top of it.
    for (std::size_t i = 0; i < n; ++i) {
        call.checkAbort();
        if (call.sink)
            call.sink->update(mid + (call.progressTo - mid) * double(i) / double(n));
        const AnimalFurLeopardMarks::Cell& cell = marks.cells[i];
        LustraneRasterize::fillPerturbedPolygon(fillDrawer, clip, cell.outline, outline, 1.5, s.tile, tile);
        for (const LustraneRasterize::Point& dot : cell.dots)
            LustraneRasterize::drawPerturbedDisc(dotDrawer, clip, dot, dotRadius, dotEdge, 1.5, s.tile, tile);
    }
}

template AnimalFurLeopardMarks layOutLeopardMarks(const RenderContext<uchar>&, const AnimalFurCoatParameters&,
                                                  ProgressUpdateSink*, double, double);
template AnimalFurLeopardMarks layOutLeopardMarks(const RenderContext<ushort>&,
                                                  const AnimalFurCoatParameters&, ProgressUpdateSink*, double,
                                                  double);
template void drawLeopardPattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawLeopardPattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
