#include "ui/panels/texture/StoneWallUI.h"

#include "effects/stonewall/StoneWallFilter.h"

namespace lustrane {

using F = StoneWallFilter;

namespace {
const bool registered = registerEffectPanel<StoneWallUI>(F::kCode);
} // namespace

StoneWallUI::StoneWallUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout StoneWallUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("StoneWallUI", "Basic")),
        scalingMode(),
        control(F::kStoneSize),
        control(F::kSurfaceHeight),
        control(F::kStoneColor),
        control(F::kMortarThickness),
        control(F::kMortarColor),
        control(F::kColorVariation),
        control(F::kEdgeRoughness),
        control(F::kGrain),
        control(F::kFlatMortar),
        control(F::kSeamless),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("StoneWallUI", "Lighting")),
        lighting(F::kLighting, true, 45.0),
        control(F::kLightBoost),
    };
}

} // namespace lustrane
