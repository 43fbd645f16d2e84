#include "ui/panels/shape/SnowDriftUI.h"

#include "effects/snowdrift/SnowDriftFilter.h"
#include "filter/values/ScaledValue.h"

namespace lustrane {

using F = SnowDriftFilter;

namespace {
const bool registered = registerEffectPanel<SnowDriftUI>(F::kCode);
} // namespace

SnowDriftUI::SnowDriftUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout SnowDriftUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SnowDriftUI", "Basic")),
        scalingMode(),
        control(F::kDriftHeight),
        control(F::kClumping),
        control(F::kRoughness),
        control(F::kDroop),
        control(F::kFromBottom),
        control(F::kDustAll),
        control(F::kDustBright),
        control(F::kBrightThreshold),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("SnowDriftUI", "Lighting")),
        rotation(F::kLightDirection, false),
        control(F::kShadowStrength),
        control(F::kShadowColor),
    };
}

EnableRules SnowDriftUI::enableRules() const {
    return {
        // In either unit; a text that is no size reads as 50 and so has a height.
        enabledWhen({F::kClumping, F::kRoughness, F::kDroop, F::kFromBottom}, F::kDriftHeight,
                    [](const QVariant& v) { return parseScaledValue(v.toString()).value > 1e-6; }),
        enabledWhen({F::kBrightThreshold}, F::kDustBright, [](const QVariant& v) { return v.toInt() > 0; }),
    };
}

} // namespace lustrane
