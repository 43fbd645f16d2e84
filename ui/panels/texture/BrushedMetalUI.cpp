#include "ui/panels/texture/BrushedMetalUI.h"

#include "effects/brushedmetal/BrushedMetalFilter.h"

namespace lustrane {

using F = BrushedMetalFilter;

namespace {
const bool registered = registerEffectPanel<BrushedMetalUI>(F::kCode);
} // namespace

BrushedMetalUI::BrushedMetalUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout BrushedMetalUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BrushedMetalUI", "Basic")),
        scalingMode(),
        radio(F::kStyle, 1, 3),
        rotation(F::kDirection, false),
        control(F::kMetalColor),
        control(F::kHighlightSharpness),
        control(F::kGrainContrast),
        control(F::kGrainLength),
        control(F::kBrushSize),
        control(F::kBrushDensity),
        control(F::kBrushVariation),
        seed(F::kSeed).shared(),
    };
}

EnableRules BrushedMetalUI::enableRules() const {
    // An unknown style shows no button, so the brush controls go off with it.
    return {enabledWhen({F::kBrushSize, F::kBrushDensity, F::kBrushVariation}, F::kStyle, {F::kHandBrushed})};
}

} // namespace lustrane
