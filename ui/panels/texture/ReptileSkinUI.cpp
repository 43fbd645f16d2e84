#include "ui/panels/texture/ReptileSkinUI.h"

#include "effects/reptileskin/ReptileSkinFilter.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

using F = ReptileSkinFilter;

namespace {
const bool registered = registerEffectPanel<ReptileSkinUI>(F::kCode);
} // namespace

ReptileSkinUI::ReptileSkinUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout ReptileSkinUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ReptileSkinUI", "Basic")),
        scalingMode(),
        radio(F::kType, 2, 1),
        layerFill(F::kCode, F::kSkinColor, "ReptileSkinUI", QT_TRANSLATE_NOOP("ReptileSkinUI", "Color")),
        control(F::kFeatureSize),
        control(F::kSurfaceHeight),
        control(F::kAspect),
        rotation(F::kOrientation, false),
        control(F::kShrinkBumps),
        control(F::kFlattenBumps),
        control(F::kMakePointed),
        control(F::kEdges),
        control(F::kDrawOutside),
        control(F::kSeamless),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("ReptileSkinUI", "Distortion")),
        control(F::kDistortion),
        control(F::kRoughness),
        control(F::kEdgeBumps),
        page(QT_TRANSLATE_NOOP("ReptileSkinUI", "Lighting")),
        lighting(F::kLighting, true, 30.0),
        control(F::kLightBoost),
    };
}

EnableRules ReptileSkinUI::enableRules() const {
    return {
        enabledWhen({F::kShrinkBumps, F::kEdgeBumps}, F::kType, {F::kLizard}),
        disabledWhen({F::kDrawOutside}, F::kSeamless, {true}),
    };
}

} // namespace lustrane
