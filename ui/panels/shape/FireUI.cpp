#include "ui/panels/shape/FireUI.h"

#include "effects/fire/FireFilter.h"

namespace lustrane {

using F = FireFilter;

namespace {
const bool registered = registerEffectPanel<FireUI>(F::kCode);
} // namespace

FireUI::FireUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout FireUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("FireUI", "Basic")),
        scalingMode(),
        rotation(F::kDirection, false),
        control(F::kColumnLength),
        control(F::kFlameWidth),
        control(F::kExpansion),
        control(F::kWaver),
        control(F::kTurbulence),
        control(F::kIntensity),
        control(F::kSoftenEdges),
        control(F::kStartFromBottom),
        control(F::kMaskSelection),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("FireUI", "Colors")),
        control(F::kNaturalColors),
        control(F::kGradient),
    };
}

EnableRules FireUI::enableRules() const {
    return {disabledWhen({F::kGradient}, F::kNaturalColors, {true})};
}

} // namespace lustrane
