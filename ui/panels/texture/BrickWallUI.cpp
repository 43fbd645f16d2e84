/*
 * Registers the Brick Wall panel and lists its controls, with the two texture offsets on a page of
 * their own.
 */
#include "ui/panels/texture/BrickWallUI.h"

#include "effects/brickwall/BrickWallFilter.h"

namespace lustrane {

namespace {
const bool brickWallPanelRegistered = registerEffectPanel<BrickWallUI>(BrickWallFilter::kCode);
} // namespace

// The code given to the base class has to be the one the panel is registered under, or the panel
// would be opened for one effect and work on another.
BrickWallUI::BrickWallUI(PanelHost* window) : SubFilterUI(window, BrickWallFilter::kCode) {}

// The macro around a page title returns the text unchanged and only marks it for Qt's translation
// tools, so its context has to match the one used when the title is looked up.
PanelLayout BrickWallUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BrickWallUI", "Basic")),
        scalingMode(),
        control(BrickWallFilter::kBrickHeight),
        control(BrickWallFilter::kAspectRatio),
        control(BrickWallFilter::kPattern),
        control(BrickWallFilter::kBrickColor),
        control(BrickWallFilter::kMortarThickness),
        control(BrickWallFilter::kMortarDepth),
        control(BrickWallFilter::kMortarColor),
        control(BrickWallFilter::kFlatMortar),
        control(BrickWallFilter::kColorVariation),
        control(BrickWallFilter::kSurfaceDetail),
        control(BrickWallFilter::kEdgeRoughness),
        control(BrickWallFilter::kHighlight),
        control(BrickWallFilter::kSeamless),
        seed(BrickWallFilter::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("BrickWallUI", "Texture Offset")),
        control(BrickWallFilter::kOffsetX),
        control(BrickWallFilter::kOffsetY),
    };
}

} // namespace lustrane
