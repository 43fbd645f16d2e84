#include "ui/panels/texture/RipplesUI.h"

#include "effects/ripples/RipplesFilter.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

using F = RipplesFilter;

namespace {
const bool registered = registerEffectPanel<RipplesUI>(F::kCode);
} // namespace

RipplesUI::RipplesUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout RipplesUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("RipplesUI", "Basic")),
        scalingMode(),
        control(F::kRaindrops),
        control(F::kWavelength),
        control(F::kTime),
        control(F::kWaveAmplitude),
        control(F::kWaveWavelength),
        control(F::kRefraction),
        control(F::kDrawOutside),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("RipplesUI", "Lighting")),
        lighting(F::kLighting, true, 30.0),
        reflectionMap(F::kReflectionMap, true, true, true),
    };
}

EnableRules RipplesUI::enableRules() const {
    // The generator has no control here; its value reaches the panel with every parameter copy.
    return {
        enabledWhen({F::kRaindrops}, F::kGenerator, {F::kRaindropRipples}),
        enabledWhen({F::kTime}, F::kGenerator, {F::kRaindropRipples, F::kSelectionEdge}),
        disabledWhen({F::kDrawOutside}, F::kGenerator, {F::kSelectionEdge}),
    };
}

} // namespace lustrane
