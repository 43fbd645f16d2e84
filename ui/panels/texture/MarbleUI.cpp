/*
 * Registers the Marble panel, lists its controls on one page and lets the style choose between the
 * vein controls and the layer rotation.
 */
#include "ui/panels/texture/MarbleUI.h"

#include "effects/marble/MarbleFilter.h"

namespace lustrane {

namespace {
const bool marblePanelRegistered = registerEffectPanel<MarbleUI>(MarbleFilter::kCode);
} // namespace

MarbleUI::MarbleUI(PanelHost* window) : SubFilterUI(window, MarbleFilter::kCode) {}

PanelLayout MarbleUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("MarbleUI", "Basic")),
        scalingMode(),
        radio(MarbleFilter::kStyle, 1, 3),
        control(MarbleFilter::kBedrockColor),
        control(MarbleFilter::kVeinColor),
        control(MarbleFilter::kFeatureSize),
        control(MarbleFilter::kVeinThickness),
        control(MarbleFilter::kCoverage),
        control(MarbleFilter::kRoughness),
        control(MarbleFilter::kGrain),
        rotation(MarbleFilter::kLayerRotation, false),
        control(MarbleFilter::kSeamless),
        seed(MarbleFilter::kSeed),
    };
}

// The two rules mirror each other: the layered style turns thickness and coverage off and the
// rotation on, and any other value does the reverse. Both have to name the same style, or some
// style would show both groups or neither.
EnableRules MarbleUI::enableRules() const {
    // A style the panel does not know counts as veins.
    return {
        disabledWhen({MarbleFilter::kVeinThickness, MarbleFilter::kCoverage}, MarbleFilter::kStyle,
                     {MarbleFilter::kLayered}),
        enabledWhen({MarbleFilter::kLayerRotation}, MarbleFilter::kStyle, {MarbleFilter::kLayered}),
    };
}

} // namespace lustrane
