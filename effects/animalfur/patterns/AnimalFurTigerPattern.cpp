#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurDrawer.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/animalfur/patterns/RectMapping.h"
#include "image/RandomGenerator.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/SpotPlacer.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace lustrane {

namespace {

// Full-resolution pixels between two cross-sections of a stripe.
constexpr double kSectionStep = 5.0;

} // namespace

// Short tapering vertical stripes: centres scattered over the area squeezed six times in height
// and stretched back, so they lie far apart vertically, each stripe bent sideways by slow noise.
template <class T> void drawTigerPattern(const AnimalFurPatternCall<T>& call) {
    const RenderContext<T>& context = call.context;
    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> spot = animalFurPatternColor<T>(call.coat.spot, call.input.format);
    const Rect& area = context.maskRect;
    const AnimalFurPatternSettings s = call.coat.settings;

    call.pattern.fillWithPixel(base);
    if (area.isEmpty())
        return;

    const double spacing = s.spacing;
    // Cross-sections on each side of the centre, the centre included; the limited spacing keeps it
    // well inside the int range.
    const int perStripe = static_cast<int>(std::ceil(0.5 * 12.0 * spacing / 5.0));
    Rect squeezed(area.left, static_cast<std::int32_t>(std::floor(area.top / 6.0 + 0.5)), area.right,
                  static_cast<std::int32_t>(std::floor(area.bottom / 6.0 + 0.5)));
    if (squeezed.height() < 1) // an area a few pixels tall still gets a row of centres
        squeezed.bottom = squeezed.top + 1;
    const RectMapping stretch(squeezed, area);

    const double mid = (call.progressFrom + call.progressTo) / 2.0;
    const AbortTester& abortTester = abortTesterOrNever(context.abortTester);
    std::vector<Vector2<double>> centres;
    {
        SpotPlacer placer(s.seed, squeezed, spacing, false, 1);
        placer.scatter(abortTester, call.sink, call.progressFrom, mid, 2, 1.48);
        if (s.tile)
            placer.spotsInside(centres, 1.0);
        else
            placer.allSpots(centres, 1.0);
    }
    if (centres.empty())
        return;

    const int noiseSeed = offsetSeed(s.seed, 103);
    const FBMField<double> bend(CellSize{spacing, 12.0 * spacing}, 0.02 * s.variation * spacing, noiseSeed,
                                0.4, 1.0, s.tile, TileSize{area.width(), area.height()}, true);

    Pixel<T> spotWithAlpha(PixelFormat::make(spot.format.mode, spot.format.colourChannels, true));
    for (int i = 0; i < spot.format.colourChannels; ++i)
        spotWithAlpha.colorSamples()[i] = spot.colorSamples()[i];
    *spotWithAlpha.alphaSample() = T(AnimalFurDrawer<T>::kFull);
    AnimalFurDrawer<T> drawer(call.pattern, spot, s.tile);

    const double halfMax = (0.1 + 0.3 * s.size / 100.0) * spacing;
    // The taper needs two cross-sections per side; the limited spacing gives at least that, and the
    // bound keeps it so for any spacing.
    const int c = std::max(2, perStripe);
    const std::size_t count = std::size_t(2 * c - 1);
    std::vector<LustraneRasterize::RibbonSection<T>> sections(count);
    for (auto& section : sections)
        section.colour = spotWithAlpha;

    const double scale = context.inverseScale;
    const Rect clip = call.pattern.bounds();
    const std::size_t n = centres.size();
    for (std::size_t i = 0; i < n; ++i) {
        call.checkAbort();
        if (call.sink)
            call.sink->update(mid + (call.progressTo - mid) * double(i) / double(n));
        const Vector2<double> centre = stretch.map(centres[i]);
        // Top to bottom, widest at the centre and narrowing linearly to both ends.
        for (std::size_t k = 0; k < count; ++k) {
            const int d = int(k) - (c - 1);
            const double y = centre.y + kSectionStep * d;
            const double half = std::max(0.01, double(c - std::abs(d)) / double(c - 1) * halfMax);
            const double u = bend.valueAtPoint(centre.x, y);
            sections[k].left = LustraneRasterize::Point((centre.x + u + half) / scale, y / scale);
            sections[k].right = LustraneRasterize::Point((centre.x + u - half) / scale, y / scale);
        }
        LustraneRasterize::drawPerturbedQuads(drawer, clip, sections, 1.5, s.tile, context.scaledMaskRect);
    }
}

template void drawTigerPattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawTigerPattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
