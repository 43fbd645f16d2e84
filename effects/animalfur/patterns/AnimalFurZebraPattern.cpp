/*
 * Paints the Zebra coat in two phases. The settings become stripe measures in full-resolution
 * pixels, and the generator is stepped until no stripe is still growing. Only then are the
 * finished stripes scaled to render pixels and drawn in the spot colour over the base colour.
 */
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurDrawer.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "renderkit/fields/StripeGenerator.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

// Long wavy stripes that never cross: traced in full by the stripe generator over the filtered
// area, then each drawn as a thick polyline in render pixels.
template <class T> void drawZebraPattern(const AnimalFurPatternCall<T>& call) {
    const RenderContext<T>& context = call.context;
    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> spot = animalFurPatternColor<T>(call.coat.spot, call.input.format);
    const Rect& area = context.maskRect;
    const AnimalFurPatternSettings s = call.coat.settings;

    call.pattern.fillWithPixel(base);
    if (area.isEmpty())
        return;

    double spacing = s.spacing;
    if (s.tile) // a whole number of stripes across, so the coat repeats
        spacing = nearestEvenStep(area.width(), spacing, 1);
    // Variation 0 to 100 takes the slant from 6 to 15 and the waviness from 0.1 to 1. Size 0 to
    // 100 takes the stripe width from 0.1 to 0.4 of the spacing: size 50 at spacing 40 gives 10.
    const double slant = 6.0 + 9.0 * s.variation / 100.0;
    const double waviness = 0.1 + 0.9 * s.variation / 100.0;
    const double stripeWidth = (0.1 + 0.3 * s.size / 100.0) * spacing;
    // Gives 2 stripes below variation 25, 3 from 25 and 4 from 75 to 100.
    const int seedStripes = static_cast<int>(std::floor(0.02 * s.variation + 2.5));

    StripeGenerator generator(s.tile, area, spacing, s.seed, slant, waviness, stripeWidth);
    // Half the number of spacings that fit across, rounded: a width of 400 at spacing 50 gives 4,
    // which caps the stripes started. A narrow area with a result of 1 or 0 still starts 2.
    const int across = static_cast<int>(std::floor(area.width() * 0.5 / spacing + 0.5));
    const int started = across > 1 ? std::min(seedStripes, across) : 2;
    for (int i = 0; i < started; ++i)
        generator.seedStripe(false);
    // Tracing can take many steps, so an abort is checked before each one.
    while (generator.hasStripes()) {
        call.checkAbort();
        generator.step();
    }

    AnimalFurDrawer<T> drawer(call.pattern, spot, s.tile);
    const std::vector<std::vector<StripePoint>*> stripes = generator.stripeList();
    const double scale = context.inverseScale;
    const Rect clip = call.pattern.bounds();
    std::vector<StripePoint> scaled;
    for (std::size_t k = 0; k < stripes.size(); ++k) {
        call.checkAbort();
        call.report(double(k) / double(stripes.size()));
        scaled.clear();
        // The half width is divided as well as the position, so a preview keeps the stripes'
        // proportions.
        for (const StripePoint& p : *stripes[k])
            scaled.push_back({p.x / scale, p.y / scale, p.halfWidth / scale});
        LustraneRasterize::drawPerturbedPolyline(drawer, clip, scaled, 1.5, s.tile, context.scaledMaskRect);
    }
}

template void drawZebraPattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawZebraPattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
