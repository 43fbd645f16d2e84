/*
 * Describes the Brushed Metal panel with one list of controls and one rule that ties the brush
 * controls to the style. The style and the brush controls sit on the same page, so a change of
 * style shows its effect at once.
 */
#include "ui/panels/texture/BrushedMetalUI.h"

#include "effects/brushedmetal/BrushedMetalFilter.h"

namespace lustrane {

namespace {
const bool brushedMetalPanelRegistered = registerEffectPanel<BrushedMetalUI>(BrushedMetalFilter::kCode);
} // namespace

BrushedMetalUI::BrushedMetalUI(PanelHost* window) : SubFilterUI(window, BrushedMetalFilter::kCode) {}

PanelLayout BrushedMetalUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BrushedMetalUI", "Basic")),
        scalingMode(),
        radio(BrushedMetalFilter::kStyle, 1, 3),
        rotation(BrushedMetalFilter::kDirection, false),
        control(BrushedMetalFilter::kMetalColor),
        control(BrushedMetalFilter::kHighlightSharpness),
        control(BrushedMetalFilter::kGrainContrast),
        control(BrushedMetalFilter::kGrainLength),
        control(BrushedMetalFilter::kBrushSize),
        control(BrushedMetalFilter::kBrushDensity),
        control(BrushedMetalFilter::kBrushVariation),
        seed(BrushedMetalFilter::kSeed).shared(),
    };
}

// The rule names the one style that enables, so a style added later leaves the three brush
// controls off until it is listed here. Grain contrast and grain length are not in the rule and
// stay available in each style.
EnableRules BrushedMetalUI::enableRules() const {
    // An unknown style shows no button, so the brush controls go off with it.
    return {enabledWhen({BrushedMetalFilter::kBrushSize, BrushedMetalFilter::kBrushDensity,
                         BrushedMetalFilter::kBrushVariation},
                        BrushedMetalFilter::kStyle, {BrushedMetalFilter::kHandBrushed})};
}

} // namespace lustrane
