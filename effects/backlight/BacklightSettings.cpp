/*
 * Derives a Backlight render's numbers in an order that matters: the step bounds the blur, blur
 * and offset shape the rectangles, the rectangles give the spread, and the spread gives slice
 * count and strength.
 */
#include "effects/backlight/BacklightSettings.h"

#include "effects/backlight/BacklightFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/EffectParameters.h"
#include "filter/values/ScaledValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lustrane {

namespace {

Rect boundingBox(const Rect& a, const Rect& b) {
    // An empty rectangle is left out, or its coordinates would stretch the result over pixels that
    // hold nothing.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

} // namespace

BacklightSettings BacklightSettings::read(const ParameterMap& parameters, const Rect& shape,
                                          const Rect& sizeBasis, double scale) {
    using F = BacklightFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    const float s = static_cast<float>(reader.scale());
    BacklightSettings b;
    b.shape = shape;
    b.step = std::max(1.5f, percentToPixels(sizeBasis, s, 0.005f, 50.0));

    // Slices 0 or 1 from a preset would divide by zero; an unreadable count reads as 2.
    const int slices = reader.integer(F::kSlices);
    b.continuous = slices >= 100;
    const double blur = reader.size(F::kBlur);
    // Continuous slices lie about 2.625 steps apart, so the blur is held to at least 2.1 steps to
    // bridge them; with step 1.5, a blur of 1 becomes 3.15.
    b.blur = b.continuous && 2.1 * b.step > blur ? 2.1 * b.step : blur;

    b.expand = reader.integer(F::kExpand) / 100.0;
    b.offset = distanceDirectionOffset(reader.distanceDirection(F::kInPreview), sizeBasis, reader.scale());
    b.wholeOffset = IntPoint{roundToInt(b.offset.x), roundToInt(b.offset.y)};

    b.lightRect = shape.inflated(ceilToInt(3.0 + 8.0 * b.blur));
    // A 200-pixel width with expand 0.5 gains 50 pixels on each side before the move.
    b.lastSlice =
        shape
            .inflatedXY(ceilToInt(shape.width() * 0.5 * b.expand), ceilToInt(shape.height() * 0.5 * b.expand))
            .translated(b.wholeOffset);
    b.reach = boundingBox(b.lightRect, b.lastSlice.inflated(ceilToInt(8.0 * b.blur * b.expand + 3.0)));

    const Rect& x = b.lastSlice;
    // If that shape also moves 10 to the right, its right edge travels 60 and its left 40, so the
    // spread is at least 60.
    b.spread = std::max(std::max(std::abs(x.bottom - shape.bottom), std::abs(x.top - shape.top)),
                        std::max(std::abs(x.right - shape.right), std::abs(x.left - shape.left)));

    b.outline = reader.choice(F::kDrawingMode) == F::kOutline;
    const int opacity = reader.integer(F::kOpacity);
    double o = b.outline ? opacity / 200.0 : opacity / 400.0;
    if (b.continuous) {
        // A spread of 315 with step 1.5 gives 80 slices; the opacity is raised by the same 3.5
        // that thins them out.
        b.sliceCount = b.spread / (0.75 * b.step) / 3.5;
        o *= 3.5;
    } else {
        b.sliceCount = slices;
        o = o * b.spread / b.sliceCount;
    }
    b.strength = 2.0 * clamp01(o);
    // Strength may reach 2 but this saturates: 0.5 gives 16384, while 1 and 2 both give 32768.
    b.opacity16 = static_cast<int>(std::min(b.strength, 1.0) * 32768.0);

    b.streaks = reader.integer(F::kStreaks);
    b.seed = getIntParameter(parameters, F::kSeed);
    // In full-size pixels: the noise field divides by the scale itself.
    b.streakSize = reader.fullSize(F::kStreakSize);
    b.gradient = reader.text(F::kGradient);
    return b;
}

} // namespace lustrane
