/*
 * Registers the Stone Wall panel and lists its controls, with stones and mortar on the first page
 * and the light on the second.
 */
#include "ui/panels/texture/StoneWallUI.h"

#include "effects/stonewall/StoneWallFilter.h"

namespace lustrane {

namespace {
const bool stoneWallPanelRegistered = registerEffectPanel<StoneWallUI>(StoneWallFilter::kCode);
} // namespace

StoneWallUI::StoneWallUI(PanelHost* window) : SubFilterUI(window, StoneWallFilter::kCode) {}

// The order of the entries is the order of the description, so a control put after the second page
// entry belongs to Lighting, whatever its key.
PanelLayout StoneWallUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("StoneWallUI", "Basic")),
        scalingMode(),
        control(StoneWallFilter::kStoneSize),
        control(StoneWallFilter::kSurfaceHeight),
        control(StoneWallFilter::kStoneColor),
        control(StoneWallFilter::kMortarThickness),
        control(StoneWallFilter::kMortarColor),
        control(StoneWallFilter::kColorVariation),
        control(StoneWallFilter::kEdgeRoughness),
        control(StoneWallFilter::kGrain),
        control(StoneWallFilter::kFlatMortar),
        control(StoneWallFilter::kSeamless),
        seed(StoneWallFilter::kSeed),
        page(QT_TRANSLATE_NOOP("StoneWallUI", "Lighting")),
        lighting(StoneWallFilter::kLighting, true, 45.0),
        control(StoneWallFilter::kLightBoost),
    };
}

} // namespace lustrane
