/*
 * Describes the Snow Drift panel: which controls it shows and which of them depend on another
 * one's value. The constructor and the registration use the same effect code, which ties the panel
 * to its filter. The list and the rules share nothing but the parameter keys, so a control that is
 * moved in the list keeps its rule.
 */
#include "ui/panels/shape/SnowDriftUI.h"

#include "effects/snowdrift/SnowDriftFilter.h"
#include "filter/values/ScaledValue.h"

namespace lustrane {

namespace {
const bool snowDriftPanelRegistered = registerEffectPanel<SnowDriftUI>(SnowDriftFilter::kCode);
} // namespace

SnowDriftUI::SnowDriftUI(PanelHost* window) : SubFilterUI(window, SnowDriftFilter::kCode) {}

PanelLayout SnowDriftUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SnowDriftUI", "Basic")),
        scalingMode(),
        control(SnowDriftFilter::kDriftHeight),
        control(SnowDriftFilter::kClumping),
        control(SnowDriftFilter::kRoughness),
        control(SnowDriftFilter::kDroop),
        control(SnowDriftFilter::kFromBottom),
        control(SnowDriftFilter::kDustAll),
        control(SnowDriftFilter::kDustBright),
        control(SnowDriftFilter::kBrightThreshold),
        seed(SnowDriftFilter::kSeed),
        page(QT_TRANSLATE_NOOP("SnowDriftUI", "Lighting")),
        rotation(SnowDriftFilter::kLightDirection, false),
        control(SnowDriftFilter::kShadowStrength),
        control(SnowDriftFilter::kShadowColor),
    };
}

// The height has to exceed 1e-6, so 0 and negative heights turn the four shape controls off while
// 0.5 leaves them on. The bright threshold follows the dust amount as an integer: 1 enables it, 0
// disables it, and a value that does not convert reads as 0.
EnableRules SnowDriftUI::enableRules() const {
    return {
        // In either unit; a text that is no size reads as 50 and so has a height.
        enabledWhen({SnowDriftFilter::kClumping, SnowDriftFilter::kRoughness, SnowDriftFilter::kDroop,
                     SnowDriftFilter::kFromBottom},
                    SnowDriftFilter::kDriftHeight,
                    [](const QVariant& v) { return parseScaledValue(v.toString()).value > 1e-6; }),
        enabledWhen({SnowDriftFilter::kBrightThreshold}, SnowDriftFilter::kDustBright,
                    [](const QVariant& v) { return v.toInt() > 0; }),
    };
}

} // namespace lustrane
