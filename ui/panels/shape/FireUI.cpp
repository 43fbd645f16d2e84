/*
 * Describes the Fire panel: the flame's shape on one page and its colours on the other. The
 * natural colours switch and the gradient sit together there, and enableRules() links the two.
 */
#include "ui/panels/shape/FireUI.h"

#include "effects/fire/FireFilter.h"

namespace lustrane {

namespace {
const bool firePanelRegistered = registerEffectPanel<FireUI>(FireFilter::kCode);
} // namespace

FireUI::FireUI(PanelHost* window) : SubFilterUI(window, FireFilter::kCode) {}

PanelLayout FireUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("FireUI", "Basic")),
        scalingMode(),
        rotation(FireFilter::kDirection, false),
        control(FireFilter::kColumnLength),
        control(FireFilter::kFlameWidth),
        control(FireFilter::kExpansion),
        control(FireFilter::kWaver),
        control(FireFilter::kTurbulence),
        control(FireFilter::kIntensity),
        control(FireFilter::kSoftenEdges),
        control(FireFilter::kStartFromBottom),
        control(FireFilter::kMaskSelection),
        seed(FireFilter::kSeed),
        page(QT_TRANSLATE_NOOP("FireUI", "Colors")),
        control(FireFilter::kNaturalColors),
        control(FireFilter::kGradient),
    };
}

// The gradient stays in the layout while natural colours are on; it is merely disabled, and
// turning the switch off makes it usable again.
EnableRules FireUI::enableRules() const {
    return {disabledWhen({FireFilter::kGradient}, FireFilter::kNaturalColors, {true})};
}

} // namespace lustrane
