#include "effects/extrude/ExtrudeSettings.h"

#include "effects/extrude/ExtrudeFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// The shape grown by half the taper of its size on each side.
Rect taperedBounds(const Rect& shape, double taper) {
    return shape.inflatedXY(ceilToInt(shape.width() * 0.5 * taper), ceilToInt(0.5 * taper * shape.height()));
}

IntPoint rounded(const Vector2<double>& v) {
    return IntPoint{roundToInt(v.x), roundToInt(v.y)};
}

} // namespace

ExtrudeSettings ExtrudeSettings::read(const ParameterMap& parameters, const Rect& shape,
                                      const Rect& sizeBasis, double scale) {
    using F = ExtrudeFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    ExtrudeSettings s;
    s.shape = shape;
    s.taper = reader.integer(F::kTaper) / 100.0;
    // Smoothing and the bevel ramp are lengths of the full-size picture: a
    // preview at a smaller scale smooths and bevels by as much less.
    s.sigma = reader.size(F::kSmoothness);
    s.smooth = reader.scaledValue(F::kSmoothness).value > 0.0;
    s.rampWidth = 10.0 / reader.scale();

    const DistanceDirectionValue towards = reader.distanceDirection(F::kInPreview);
    s.offset = distanceDirectionOffset(towards, sizeBasis, reader.scale());
    // The work area takes the move at full size: at a smaller scale it covers
    // more than the sweep reaches, never less.
    s.backFace =
        taperedBounds(shape, s.taper).translated(rounded(distanceDirectionOffset(towards, sizeBasis, 1.0)));

    const LayerFillValue fill = reader.layerFill(F::kSideColor, false);
    s.fillMode = fill.fillMode;
    s.sideColor = fill.firstColor;
    s.lightDirection = reader.integer(F::kLightDirection);
    s.highlightBrightness = reader.integer(F::kHighlightBrightness);
    s.highlightColor = reader.color(F::kHighlightColor);
    s.shadowing = reader.integer(F::kShadowing);
    return s;
}

Rect ExtrudeSettings::outputRect(const ParameterMap& parameters, const Rect& shape, const Rect& sizeBasis,
                                 double scale) {
    using F = ExtrudeFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    const double taper = reader.integer(F::kTaper) / 100.0;
    const double sigma = reader.size(F::kSmoothness);
    const Vector2<double> offset =
        distanceDirectionOffset(reader.distanceDirection(F::kInPreview), sizeBasis, reader.scale());
    const Rect q = taperedBounds(shape, taper).inflated(ceilToInt(3.0 * sigma)).translated(rounded(offset));
    return Rect::united(shape, q);
}

std::int32_t ExtrudeSettings::smoothingMargin() const {
    return ceilToInt(3.0 * sigma);
}

Rect ExtrudeSettings::inputRect(const Rect& tile) const {
    const Rect grown = backFace.inflated(smoothingMargin());
    return Rect::united(Rect::united(shape, grown), tile);
}

Rect ExtrudeSettings::shapeArea(const Rect& inputBounds) const {
    return Rect::intersected(Rect::united(shape, backFace), inputBounds);
}

Rect ExtrudeSettings::workArea(const Rect& inputBounds) const {
    const Rect around = shape.inflated(smoothingMargin());
    const Rect back = backFace.inflated(ceilToInt(3.0 * sigma * taper));
    return Rect::intersected(Rect::united(around, back), shapeArea(inputBounds));
}

} // namespace lustrane
