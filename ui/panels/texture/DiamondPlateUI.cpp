/*
 * Registers the Diamond Plate panel and lists its controls, with shape and surface on the first
 * page and metal colour, reflection and light on the second.
 */
#include "ui/panels/texture/DiamondPlateUI.h"

#include "effects/diamondplate/DiamondPlateFilter.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

namespace {
// Nothing reads this bool; its initialiser is what matters, because it makes the registration run
// during static initialisation.
const bool diamondPlatePanelRegistered = registerEffectPanel<DiamondPlateUI>(DiamondPlateFilter::kCode);
} // namespace

DiamondPlateUI::DiamondPlateUI(PanelHost* window) : SubFilterUI(window, DiamondPlateFilter::kCode) {}

PanelLayout DiamondPlateUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("DiamondPlateUI", "Basic")),
        scalingMode(),
        control(DiamondPlateFilter::kFeatureSize),
        control(DiamondPlateFilter::kAspectRatio),
        control(DiamondPlateFilter::kDiamondHeight),
        control(DiamondPlateFilter::kBevel),
        control(DiamondPlateFilter::kTaper),
        control(DiamondPlateFilter::kSmoothness),
        control(DiamondPlateFilter::kRoughness),
        rotation(DiamondPlateFilter::kOrientation, false),
        control(DiamondPlateFilter::kSeamless),
        seed(DiamondPlateFilter::kSeed),
        page(QT_TRANSLATE_NOOP("DiamondPlateUI", "Color and Lighting")),
        control(DiamondPlateFilter::kMetalColor),
        reflectionMap(DiamondPlateFilter::kReflectionMap, true, true, true),
        lighting(DiamondPlateFilter::kLighting, false, 0.0),
    };
}

// The empty list states that no control depends on another, so all of them stay as the base class
// leaves them. A dependency between two parameters, such as one on the seamless switch, would be
// added here and not in the layout.
EnableRules DiamondPlateUI::enableRules() const {
    return {};
}

} // namespace lustrane
