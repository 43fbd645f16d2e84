#include "ui/panels/texture/WaterDropsUI.h"

#include "effects/waterdrops/WaterDropsFilter.h"

namespace lustrane {

using F = WaterDropsFilter;

namespace {
const bool registered = registerEffectPanel<WaterDropsUI>(F::kCode);
} // namespace

WaterDropsUI::WaterDropsUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout WaterDropsUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("WaterDropsUI", "Basic")),
        scalingMode(),
        control(F::kDropSize),
        control(F::kCoverage),
        control(F::kClumping),
        control(F::kFocus),
        control(F::kRefraction),
        control(F::kOpacity),
        control(F::kTinting),
        control(F::kLiquidColor),
        lighting(F::kLighting, true, 0.0),
        seed(F::kSeed),
    };
}

} // namespace lustrane
