#include "effects/brickwall/BrickWallSettings.h"

#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/EffectParameters.h"
#include "filter/values/ScaledValue.h"
#include "render/ParameterScaleFactor.h"

#include <algorithm>

namespace lustrane {

namespace {

// An offset in render pixels: the table's range, but no least size, since offsets may be negative.
double offsetPixels(const EffectParameterReader& reader, std::int32_t key) {
    return scaledValueToPixels(reader.sizeBasis(), static_cast<float>(reader.scale()),
                               parameterScaleFactor(key), reader.scaledValue(key));
}

} // namespace

BrickWallSettings BrickWallSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                          double scale) {
    using F = BrickWallFilter;
    // Ranges and least sizes come from the filter's parameter table.
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    BrickWallSettings s;
    s.seed = reader.integer(F::kSeed);
    // Passed through as stored: the brick field lays any other code in a bond of its own.
    s.pattern = getIntParameter(parameters, F::kPattern);
    s.detail = reader.integer(F::kSurfaceDetail);
    s.variation = reader.integer(F::kColorVariation);
    s.roughness = reader.integer(F::kEdgeRoughness);
    s.depth = reader.integer(F::kMortarDepth);
    s.thickness = reader.integer(F::kMortarThickness);
    s.highlight = reader.integer(F::kHighlight);
    s.flat = reader.flag(F::kFlatMortar);
    s.seamless = reader.flag(F::kSeamless);
    s.aspect = reader.number(F::kAspectRatio);
    s.brickColor = reader.color(F::kBrickColor);
    s.mortarColor = reader.color(F::kMortarColor);
    s.brickHeight = reader.fullSize(F::kBrickHeight);
    s.offsetX = offsetPixels(reader, F::kOffsetX);
    s.offsetY = offsetPixels(reader, F::kOffsetY);
    return s;
}

double BrickWallSettings::mortarDepth(double H) const {
    // A curved joint is no deeper than thickness + 10, or + 110 once it is wide (30 to 60).
    return flat ? depth / 400.0 * 0.5 * H
                : std::min<double>(depth, thickness + 10 + 100 * smoothStep(30, 60, thickness)) / 400.0 * H;
}

BrickWallProfile::BrickWallProfile(const BrickWallSettings& s, double courseHeight)
    : H(std::max(courseHeight, 1e-3)), B(s.jointHalfWidth()), depth(s.mortarDepth(H)),
      maxHeight(0.125 * H + depth), curvature(s.jointCurvature()), R(s.cornerRadius()) {}

} // namespace lustrane
