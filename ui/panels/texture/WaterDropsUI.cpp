/*
 * Describes the Water Drops panel as one page of entries keyed by the filter's parameters, and
 * registers the panel class under the filter's code during static initialisation.
 */
#include "ui/panels/texture/WaterDropsUI.h"

#include "effects/waterdrops/WaterDropsFilter.h"

namespace lustrane {

namespace {
// The value is not read; the constant exists so that its initialiser runs and registers the panel.
const bool waterDropsPanelRegistered = registerEffectPanel<WaterDropsUI>(WaterDropsFilter::kCode);
} // namespace

WaterDropsUI::WaterDropsUI(PanelHost* window) : SubFilterUI(window, WaterDropsFilter::kCode) {}

PanelLayout WaterDropsUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("WaterDropsUI", "Basic")),
        scalingMode(),
        control(WaterDropsFilter::kDropSize),
        control(WaterDropsFilter::kCoverage),
        control(WaterDropsFilter::kClumping),
        control(WaterDropsFilter::kFocus),
        control(WaterDropsFilter::kRefraction),
        control(WaterDropsFilter::kOpacity),
        control(WaterDropsFilter::kTinting),
        control(WaterDropsFilter::kLiquidColor),
        lighting(WaterDropsFilter::kLighting, true, 0.0),
        seed(WaterDropsFilter::kSeed),
    };
}

} // namespace lustrane
