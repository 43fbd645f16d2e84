#include "ui/panels/texture/MarbleUI.h"

#include "effects/marble/MarbleFilter.h"

namespace lustrane {

using F = MarbleFilter;

namespace {
const bool registered = registerEffectPanel<MarbleUI>(F::kCode);
} // namespace

MarbleUI::MarbleUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout MarbleUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("MarbleUI", "Basic")),
        scalingMode(),
        radio(F::kStyle, 1, 3),
        control(F::kBedrockColor),
        control(F::kVeinColor),
        control(F::kFeatureSize),
        control(F::kVeinThickness),
        control(F::kCoverage),
        control(F::kRoughness),
        control(F::kGrain),
        rotation(F::kLayerRotation, false),
        control(F::kSeamless),
        seed(F::kSeed),
    };
}

EnableRules MarbleUI::enableRules() const {
    // A style the panel does not know counts as veins.
    return {
        disabledWhen({F::kVeinThickness, F::kCoverage}, F::kStyle, {F::kLayered}),
        enabledWhen({F::kLayerRotation}, F::kStyle, {F::kLayered}),
    };
}

} // namespace lustrane
