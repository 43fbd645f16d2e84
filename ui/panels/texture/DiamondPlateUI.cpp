#include "ui/panels/texture/DiamondPlateUI.h"

#include "effects/diamondplate/DiamondPlateFilter.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

using F = DiamondPlateFilter;

namespace {
const bool registered = registerEffectPanel<DiamondPlateUI>(F::kCode);
} // namespace

DiamondPlateUI::DiamondPlateUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout DiamondPlateUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("DiamondPlateUI", "Basic")),
        scalingMode(),
        control(F::kFeatureSize),
        control(F::kAspectRatio),
        control(F::kDiamondHeight),
        control(F::kBevel),
        control(F::kTaper),
        control(F::kSmoothness),
        control(F::kRoughness),
        rotation(F::kOrientation, false),
        control(F::kSeamless),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("DiamondPlateUI", "Color and Lighting")),
        control(F::kMetalColor),
        reflectionMap(F::kReflectionMap, true, true, true),
        lighting(F::kLighting, false, 0.0),
    };
}

EnableRules DiamondPlateUI::enableRules() const {
    return {};
}

} // namespace lustrane
