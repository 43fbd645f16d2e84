#include "effects/brickwall/BrickWallSettings.h"

#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/EffectParameters.h"

#include <algorithm>
#include <limits>

namespace lustrane {

namespace {

// Far wider than the sliders; they only keep a preset from asking for a
// brick larger than any image or an offset that loses the pixel's precision.
constexpr ScaledValueRange kBrickHeightRange{0.0, 1000.0, 0.0, 100000.0};
constexpr ScaledValueRange kOffsetRange{-1000.0, 1000.0, -100000.0, 100000.0};
constexpr float kAnyOffset = std::numeric_limits<float>::lowest();

} // namespace

BrickWallSettings BrickWallSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                          double scale) {
    using F = BrickWallFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    BrickWallSettings s;
    s.seed = getIntParameter(parameters, F::kSeed);
    s.pattern = getIntParameter(parameters, F::kPattern);
    s.detail = reader.integer(F::kSurfaceDetail, 0, 100);
    s.variation = reader.integer(F::kColorVariation, 0, 100);
    s.roughness = reader.integer(F::kEdgeRoughness, 0, 100);
    s.depth = reader.integer(F::kMortarDepth, 0, 100);
    s.thickness = reader.integer(F::kMortarThickness, 0, 100);
    s.highlight = reader.integer(F::kHighlight, 0, 100);
    s.flat = reader.flag(F::kFlatMortar);
    s.seamless = reader.flag(F::kSeamless);
    s.aspect = reader.number(F::kAspectRatio, 0.1, 100.0);
    s.brickColor = reader.color(F::kBrickColor);
    s.mortarColor = reader.color(F::kMortarColor);
    s.brickHeight = reader.fullSize(F::kBrickHeight, kBrickHeightRange, 2.0f);
    s.offsetX = reader.size(F::kOffsetX, kOffsetRange, kAnyOffset);
    s.offsetY = reader.size(F::kOffsetY, kOffsetRange, kAnyOffset);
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
