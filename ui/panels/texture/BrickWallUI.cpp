#include "ui/panels/texture/BrickWallUI.h"

#include "effects/brickwall/BrickWallFilter.h"

namespace lustrane {

using F = BrickWallFilter;

namespace {
const bool registered = registerEffectPanel<BrickWallUI>(F::kCode);
} // namespace

BrickWallUI::BrickWallUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout BrickWallUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BrickWallUI", "Basic")),
        scalingMode(),
        control(F::kBrickHeight),
        control(F::kAspectRatio),
        control(F::kPattern),
        control(F::kBrickColor),
        control(F::kMortarThickness),
        control(F::kMortarDepth),
        control(F::kMortarColor),
        control(F::kFlatMortar),
        control(F::kColorVariation),
        control(F::kSurfaceDetail),
        control(F::kEdgeRoughness),
        control(F::kHighlight),
        control(F::kSeamless),
        seed(F::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("BrickWallUI", "Texture Offset")),
        control(F::kOffsetX),
        control(F::kOffsetY),
    };
}

} // namespace lustrane
