/*
 * Converts a shadow placement to and from its text form and applies it to rectangles. Corner
 * offsets and corner fractions are both kept and written, but cornerPoints uses just the set that
 * the mode selects. mapRectBounds builds on cornerPoints and carries a rectangle forward through
 * the same bilinear map that ShadowInverseMap inverts, so corner order and the direction of t must
 * agree between the two.
 */
#include "effects/shadow/ShadowValue.h"

#include "filter/values/FourCC.h"
#include "render/ParameterScaleFactor.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

constexpr double kDefaultFractions[8] = {0.0848329, 1.86, 0.12987, 1.86441, 0, 0, 0, 0};
// One mode flag, eight offsets and eight fractions.
constexpr int kFields = 17;
// Far beyond any picture, near enough to zero that growing the box cannot overflow.
constexpr double kCoordinateLimit = 1 << 29;

QString number(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

ShadowValue::ShadowValue() {
    fromString(QString());
}

ShadowValue::ShadowValue(const QString& text) {
    fromString(text);
}

QString ShadowValue::toString() const {
    QStringList fields;
    fields << QStringLiteral("%1").arg(dropShadow ? 1 : 0);
    for (const ScaledValue& offset : cornerOffsets)
        fields << offset.toString();
    // Each list entry holds an x and y pair with the separator already inside, so the joined text
    // still has one field per number.
    for (int i = 0; i < 8; i += 2)
        fields << QStringLiteral("%1|%2").arg(number(cornerFractions[i]), number(cornerFractions[i + 1]));
    return fields.join(QLatin1Char('|'));
}

// Defaults are set first, so a text that is too short leaves a complete perspective placement.
// Fields past the seventeenth are ignored.
void ShadowValue::fromString(const QString& text) {
    dropShadow = false;
    for (int i = 0; i < 8; ++i) {
        cornerOffsets[i] = ScaledValue(ScaledValue::kAdaptive, i % 2 == 0 ? 2.0 : 1.0);
        cornerFractions[i] = kDefaultFractions[i];
    }
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < kFields)
        return;
    dropShadow = fields[0].toInt() != 0;
    for (int i = 0; i < 8; ++i) {
        cornerOffsets[i] = parseScaledValue(fields[1 + i]);
        cornerFractions[i] = fields[9 + i].toDouble();
    }
}

void ShadowValue::cornerPoints(const Rect& source, const Rect& sizeBasis, double scale,
                               double corners[4][2]) const {
    const double xs[4] = {double(source.left), double(source.right), double(source.left),
                          double(source.right)};
    const double ys[4] = {double(source.top), double(source.top), double(source.bottom),
                          double(source.bottom)};
    if (!dropShadow) {
        const double w = double(source.right) - source.left, h = double(source.bottom) - source.top;
        for (int i = 0; i < 4; ++i) {
            // Fractions count from each corner's own position. With the default 1.86 and a source
            // from top 0 to bottom 100, the top-left corner moves to y = 186 while the bottom-left
            // stays at 100, so the shadow falls mirrored below the shape.
            corners[i][0] = xs[i] + w * cornerFractions[2 * i];
            corners[i][1] = ys[i] + h * cornerFractions[2 * i + 1];
        }
        return;
    }
    // One scale factor, looked up under the first offset's key, serves all eight offsets.
    const float factor = parameterScaleFactor(fourCC("SHpa"));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            const float d =
                scaledValueToPixels(sizeBasis, static_cast<float>(scale), factor, cornerOffsets[2 * i + j]);
            corners[i][j] = static_cast<double>(static_cast<float>(j == 0 ? xs[i] : ys[i]) + d);
        }
}

Rect ShadowValue::mapRectBounds(const Rect& source, const Rect& sizeBasis, const Rect& mapped,
                                double scale) const {
    // Also keeps the divisions by width and height below from dividing by zero.
    if (source.isEmpty())
        return mapped;
    double c[4][2];
    cornerPoints(source, sizeBasis, scale, c);
    const double width = double(source.right) - source.left, height = double(source.top) - source.bottom;
    const double ax[2] = {double(mapped.left), double(mapped.right)};
    const double ay[2] = {double(mapped.top), double(mapped.bottom)};
    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    // With s or t held fixed the map is linear, so the extremes over a rectangle lie at its four
    // corners. Those may be outside the source: for a source from 0 to 100, x = -10 gives s =
    // -0.1.
    for (double x : ax)
        for (double y : ay) {
            const double s = (x - source.left) / width;
            const double t = (y - source.bottom) / height;
            for (int j = 0; j < 2; ++j) {
                const double p =
                    (1 - t) * ((1 - s) * c[2][j] + s * c[3][j]) + t * ((1 - s) * c[0][j] + s * c[1][j]);
                if (!std::isfinite(p))
                    return mapped;
                low[j] = std::min(low[j], p);
                high[j] = std::max(high[j], p);
            }
        }
    // Clamped before the cast, because converting a double beyond the integer's range is
    // undefined.
    const auto whole = [](double v) {
        return static_cast<std::int32_t>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
    };
    return Rect(whole(std::floor(low[0])), whole(std::floor(low[1])), whole(std::ceil(high[0])),
                whole(std::ceil(high[1])));
}

} // namespace lustrane
