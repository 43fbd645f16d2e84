/*
 * Turns the stored parameters of a weave into one WeaveSettings, with the geometry worked out
 * before anything is drawn. The order in read matters: the ribbon and gap are rounded to whole
 * full-size pixels first, fitWeave then fits these two to the selection, and the fills and the
 * smear follow. One of the smear's switches depends on whether the ribbons take their colours from
 * the original, so the ribbon fill is read before it.
 */
#include "effects/weave/WeaveSettings.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/weave/WeaveFilter.h"
#include "image/math/StableMath.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace lustrane {

namespace {

constexpr double kDegree = 0.017453292;

// The gap fill's mode as stored; 'fiB2' for a text that names none of the three.
std::int32_t gapModeOf(const QString& text) {
    // At least two parts are needed, so a text without '|' falls back too, even when it is a valid
    // number.
    const QStringList parts = text.split(QLatin1Char('|'));
    bool ok = false;
    const int mode = parts.size() >= 2 ? parts.at(0).toInt(&ok, 10) : 0;
    if (ok &&
        (mode == LayerFillValue::kMode0 || mode == LayerFillValue::kMode1 || mode == LayerFillValue::kMode2))
        return mode;
    return LayerFillValue::kMode2;
}

} // namespace

WeaveFit fitWeave(double w0, double gapPx, std::int32_t pattern, bool seamless, double angle, std::int32_t W,
                  std::int32_t H) {
    WeaveFit f;
    f.angle = angle;
    if (!seamless) {
        f.w = w0;
        f.g = gapPx;
        f.aspect = 1.0;
        return f;
    }
    using F = WeaveFilter;
    const double period = w0 + gapPx;
    f.repeat = pattern == F::kBasket || pattern == F::kTwill ? 4 * period
               : pattern == F::kSatin                        ? 10 * period
                                                             : 2 * period;
    f.angle = std::floor(angle / 45.0 + 0.5) * 45.0;
    double px = 0.0, py = 0.0;
    // Off the right angles neither cosine nor sine is near 0. At a multiple of 90 one of them
    // would be, and the divisions by it would blow up.
    if (std::fmod(f.angle, 90.0) != 0.0) {
        const double ca = std::fabs(stableCos(f.angle * kDegree));
        const double sa = std::fabs(stableSin(f.angle * kDegree));
        f.nx = std::max(1, static_cast<std::int32_t>(std::floor(W / (f.repeat * ca) + 0.5)));
        f.ny = std::max(1, static_cast<std::int32_t>(std::floor(H / (f.repeat * sa) + 0.5)));
        px = W / double(f.nx) / ca;
        py = H / double(f.ny) / sa;
    } else {
        // With a repeat of 50, a width of 220 holds 4.4 repeats, so nx is 4 and px 55; w0 20 and
        // gap 5 then become 22 and 5.5. At least one repeat is kept, since a selection under half
        // a repeat would round to 0, which is divided by below.
        f.nx = std::max(1, static_cast<std::int32_t>(std::floor(W / f.repeat + 0.5)));
        f.ny = std::max(1, static_cast<std::int32_t>(std::floor(H / f.repeat + 0.5)));
        px = W / double(f.nx);
        py = H / double(f.ny);
    }
    f.w = w0 / f.repeat * px;
    f.g = gapPx / f.repeat * px;
    // w and g follow the horizontal fit alone; aspect carries how the vertical fit differs, 1.1
    // for px 55 and py 50.
    f.aspect = px / py;
    return f;
}

WeaveSettings WeaveSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                  const Rect& selection, double scale) {
    using F = WeaveFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    WeaveSettings s;
    s.scale = scale > 0 ? scale : 1.0;
    // Unknown patterns keep their value (the table's choice reader would turn them into 'WMpl').
    s.pattern = reader.integer(F::kPattern, INT_MIN, INT_MAX);
    s.seamless = reader.flag(F::kSeamless);
    s.seed = reader.integer(F::kSeed);
    s.shadowStrength = reader.integer(F::kShadowStrength);
    s.distortion = reader.integer(F::kDistortion);
    s.roughness = reader.integer(F::kRoughness);

    s.ribbonPx = reader.fullSize(F::kRibbonWidth);
    s.w0 = std::floor(s.ribbonPx + 0.5);
    // The gap is a percentage of twice the unrounded ribbon: 10 percent of a 24.6 pixel ribbon
    // gives 4.92, so 5 pixels.
    s.gapPx = std::floor(reader.integer(F::kGapWidth) * 0.01 * 2.0 * s.ribbonPx + 0.5);
    // The period is never below 3 pixels.
    if (s.gapPx < 2)
        s.w0 = std::max(s.w0, 3.0 - s.gapPx);
    s.W = selection.right - selection.left;
    s.H = selection.bottom - selection.top;
    s.fit = fitWeave(s.w0, s.gapPx, s.pattern, s.seamless, reader.integer(F::kOrientation), s.W, s.H);
    s.cx = (s.W - 1) * 0.5 + selection.left;
    s.cy = (s.H - 1) * 0.5 + selection.top;

    s.ribbonFill = layerFillFromString(reader.text(F::kRibbonColor), true);
    s.fromOriginal = s.ribbonFill.fillMode == LayerFillValue::kMode2;
    const QString gapText = reader.text(F::kGapFill);
    s.gapMode = gapModeOf(gapText);
    s.gapColor = layerFillFromString(gapText, false).firstColor;

    s.smearLength = reader.size(F::kSmearLength);
    s.detail = reader.integer(F::kThreadDetail);
    // Below one render pixel both switches keep their false, so smears() is false.
    if (s.smearLength >= 1.0f) {
        s.smearOriginal = s.fromOriginal && reader.flag(F::kSmearOriginal);
        s.smearTexture = s.detail > 0;
    }
    s.steps = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(s.smearLength + 0.5f)));
    return s;
}

} // namespace lustrane
