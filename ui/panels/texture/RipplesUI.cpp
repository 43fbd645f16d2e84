/*
 * Registers the Ripples panel, lists its controls and enables three of them by the ripple
 * generator, a parameter that is not in the list.
 */
#include "ui/panels/texture/RipplesUI.h"

#include "effects/ripples/RipplesFilter.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

namespace {
const bool ripplesPanelRegistered = registerEffectPanel<RipplesUI>(RipplesFilter::kCode);
} // namespace

RipplesUI::RipplesUI(PanelHost* window) : SubFilterUI(window, RipplesFilter::kCode) {}

PanelLayout RipplesUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("RipplesUI", "Basic")),
        scalingMode(),
        control(RipplesFilter::kRaindrops),
        control(RipplesFilter::kWavelength),
        control(RipplesFilter::kTime),
        control(RipplesFilter::kWaveAmplitude),
        control(RipplesFilter::kWaveWavelength),
        control(RipplesFilter::kRefraction),
        control(RipplesFilter::kDrawOutside),
        seed(RipplesFilter::kSeed),
        page(QT_TRANSLATE_NOOP("RipplesUI", "Lighting")),
        lighting(RipplesFilter::kLighting, true, 30.0),
        reflectionMap(RipplesFilter::kReflectionMap, true, true, true),
    };
}

// For raindrop ripples the drop count, the time and the outside switch are all on. For the
// selection edge just the time stays on. Any other generator turns the drop count and the time off
// and leaves the outside switch on, since the last rule names the value that disables.
EnableRules RipplesUI::enableRules() const {
    // The generator has no control here; its value reaches the panel with every parameter copy.
    return {
        enabledWhen({RipplesFilter::kRaindrops}, RipplesFilter::kGenerator,
                    {RipplesFilter::kRaindropRipples}),
        enabledWhen({RipplesFilter::kTime}, RipplesFilter::kGenerator,
                    {RipplesFilter::kRaindropRipples, RipplesFilter::kSelectionEdge}),
        disabledWhen({RipplesFilter::kDrawOutside}, RipplesFilter::kGenerator,
                     {RipplesFilter::kSelectionEdge}),
    };
}

} // namespace lustrane
