/*
 * Resolves the parameters into the geometry, shading values and noise fields of one render. The
 * feature size is settled first, and in seamless mode fitted to the selection, because the
 * diamond's length and width, the smoothing and the cells of both fields derive from it. Pattern
 * lengths stay in full-size pixels, while sigma and the two reaches come out in render pixels.
 */
#include "effects/diamondplate/DiamondPlateSettings.h"

#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/values/VTColorText.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

DiamondPlateSettings DiamondPlateSettings::read(const ParameterMap& parameters, const Rect& selectionBounds,
                                                const Rect& fullSelectionBounds, const Rect& wholeImageBounds,
                                                double inverseScale) {
    using F = DiamondPlateFilter;
    constexpr double kDegrees = 0.017453292;
    const EffectParameterReader reader(parameters, wholeImageBounds, inverseScale);
    DiamondPlateSettings s;
    s.bounds = selectionBounds;
    // The midpoint of the first and last pixel positions, not of the edges: 10 to 20 gives 14.5.
    s.centreX = (selectionBounds.right - selectionBounds.left - 1) * 0.5 + selectionBounds.left;
    s.centreY = (selectionBounds.bottom - selectionBounds.top - 1) * 0.5 + selectionBounds.top;
    s.scale = inverseScale;

    double h = reader.fullSize(F::kFeatureSize);
    const int a = reader.integer(F::kOrientation);
    const bool seamless = reader.flag(F::kSeamless);
    const double W = fullSelectionBounds.width();
    const double H = fullSelectionBounds.height();
    if (!seamless || W <= 0.0 || H <= 0.0) {
        s.theta = a * kDegrees;
    } else {
        // Whole repeats across the selection's bounds; y stretched to fit whole repeats too.
        const int t = 45 * roundToInt(a / 45.0);
        // Only multiples of 45 degrees are used here, so an orientation of 60 becomes 45.
        s.theta = t * kDegrees;
        if (t % 90 == 0) {
            // Both counts need the requested h, so they come before it changes: W 1000, H 500 and
            // h 90 give 11 and 6 repeats, h 90.9 and stretch 1.09.
            const int nx = std::max(1, roundToInt(W / h));
            const int ny = std::max(1, roundToInt(H / h));
            h = W / nx;
            s.stretch = (W / nx) / (H / ny);
        } else {
            // Only odd multiples of 45 get here, so neither factor is zero in the divisions.
            const double ca = std::fabs(stableCos(s.theta));
            const double sa = std::fabs(stableSin(s.theta));
            const int nx = std::max(1, roundToInt(W / (h * ca)));
            const int ny = std::max(1, roundToInt(H / (h * sa)));
            h = (W / nx) / ca;
            s.stretch = h / ((H / ny) / sa);
        }
    }
    s.featureSize = h;

    const double A = reader.number(F::kAspectRatio);
    // Length plus three widths equals h, the tread's period: h 80 and A 5 give 50 and 10.
    const double L = A * h / (3.0 + A);
    s.barWidth = L / A;
    s.tread.setUp(L, s.barWidth, reader.integer(F::kBevel) / 100.0 * 0.75, reader.integer(F::kTaper) / 100.0,
                  inverseScale);
    // Height 0 still leaves a gain of 0.1.
    s.gain = static_cast<float>(reader.integer(F::kDiamondHeight)) / 100.0f * 0.9f + 0.1f;
    s.sigma = h / 50.0 * reader.integer(F::kSmoothness) / 100.0 / inverseScale;
    s.roughness = reader.integer(F::kRoughness);

    colorFromString(s.metal, reader.text(F::kMetalColor));
    s.reflection = ReflectionMapValue(reader.text(F::kReflectionMap));
    s.light = LightingValue(reader.text(F::kLighting));

    const std::int32_t seed = reader.integer(F::kSeed);
    const TileSize tile{std::max(1, fullSelectionBounds.width()), std::max(1, fullSelectionBounds.height())};
    s.dents = std::make_shared<FBMField<double>>(CellSize{0.05 * h, 0.05 * h}, 1.0, seed, 0.5, inverseScale,
                                                 seamless, tile, false);
    s.ripple =
        std::make_shared<NoiseField<double>>(CellSize{h, h}, 1.0, seed, inverseScale, seamless, tile, true);
    return s;
}

// A sigma of 0.5 reaches 5 pixels.
int DiamondPlateSettings::smoothingReach() const {
    return static_cast<int>(std::ceil(6.0 * sigma)) + 2;
}

int DiamondPlateSettings::barReach() const {
    return static_cast<int>(std::ceil(barWidth / scale));
}

} // namespace lustrane
