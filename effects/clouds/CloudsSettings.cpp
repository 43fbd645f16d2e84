/*
 * Turns the stored parameters into the numbers a Clouds render works with, so that the tasks need
 * not repeat the work for each row. The opacity line, haze and gradient factors come first, then
 * the camera, and last the noise field. The field is left null for an empty selection, which
 * CloudsRenderStageTask takes as the sign to draw nothing.
 */
#include "effects/clouds/CloudsSettings.h"

#include "effects/clouds/CloudsFilter.h"
#include "effects/frame/EffectParameterReader.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/TurbulenceField.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

CloudsSettings CloudsSettings::read(const ParameterMap& parameters, const Rect& selectionBounds,
                                    double inverseScale) {
    using F = CloudsFilter;
    const EffectParameterReader reader(parameters, selectionBounds, inverseScale);
    CloudsSettings s;
    s.bounds = selectionBounds;
    const double c = reader.integer(F::kCoverage) / 100.0;
    s.E = 100.0 / (101.0 - reader.integer(F::kEdgeSharpness) * 0.6);
    // Puts opacity 0.5 at the cloud value 0.95 − c, with E as the slope. Coverage 30 and sharpness
    // 50 give E = 1.41 and F = −0.42: clouds begin at a value of about 0.295 and are half opaque
    // at 0.65.
    s.F = 0.5 - (0.95 - c) * s.E;
    s.haze = reader.integer(F::kHaze);
    s.gradient = reader.integer(F::kSkyGradient);
    // Zero when the haze is zero, so the painting tests haze before dividing by it; gradK
    // likewise.
    s.hazeK = s.haze * 0.03125;
    s.gradK = s.gradient * 0.125;
    s.p = reader.integer(F::kPuffSize);
    const bool seamless = reader.flag(F::kSeamless);
    s.perspective = reader.flag(F::kPerspective);
    // perspective itself stays set for a seamless tile, so haze and gradient still apply there, at
    // the strength they have straight up.
    s.projection = s.perspective && !seamless;
    s.sky = reader.flag(F::kDrawSky);
    s.mode = reader.choice(F::kCloudMode);
    s.base = reader.color(F::kBaseColor);
    s.edge = reader.color(F::kEdgeColor);
    s.zenith = reader.color(F::kZenithColor);
    s.horizon = reader.color(F::kHorizonColor);

    if (s.projection) {
        // Degrees to radians.
        constexpr double k = 0.017453292522222223;
        const int fieldOfView = reader.integer(F::kFieldOfView);
        // The elevation of the frame's centre: 4 + 45 / 2 = 26.5 degrees, so A0 is 63.5 degrees
        // from straight up.
        const double N = reader.integer(F::kViewElevation) + fieldOfView * 0.5;
        s.Q = reader.integer(F::kCloudHeight) * 10.0;
        // The distance at which half the 500-unit frame spans half the field of view; about 603.6
        // for 45 degrees.
        s.P = 250.0 / stableTan(fieldOfView * k * 0.5);
        s.A0 = (90.0 - N) * k;
    }

    // An empty selection renders nothing: no field, whose seamless fitting would divide by its size.
    if (selectionBounds.width() <= 0 || selectionBounds.height() <= 0)
        return s;
    // At least 1, since the product may truncate to 0 for a narrow selection.
    const TileSize tile{std::max(1, static_cast<int>(selectionBounds.width() * inverseScale)),
                        std::max(1, static_cast<int>(selectionBounds.height() * inverseScale))};
    // Projected positions are in the 500-unit frame and do not change with the render scale.
    const double d = s.projection ? 1.0 : inverseScale;
    const CellSize cell{s.p, s.p};
    const std::int32_t seed = reader.integer(F::kSeed);
    if (s.mode == F::kPuffy)
        s.field = std::make_shared<TurbulenceField<double>>(cell, 1.0, seed, 0.5, d, seamless, tile, true);
    else
        s.field = std::make_shared<FBMField<double>>(cell, 1.0, seed, 0.5, d, seamless, tile, true);
    return s;
}

} // namespace lustrane
