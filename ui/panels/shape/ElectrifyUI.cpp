#include "ui/panels/shape/ElectrifyUI.h"

#include "effects/electrify/ElectrifyFilter.h"

namespace lustrane {

using F = ElectrifyFilter;

namespace {
const bool registered = registerEffectPanel<ElectrifyUI>(F::kCode);
} // namespace

ElectrifyUI::ElectrifyUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout ElectrifyUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ElectrifyUI", "Basic")),
        scalingMode(),
        control(F::kSpacing),
        control(F::kLength),
        control(F::kThickness),
        control(F::kJaggedness),
        control(F::kBranching),
        control(F::kBranchSpread),
        control(F::kRadiate),
        seed(F::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("ElectrifyUI", "Glow")),
        control(F::kGlowWidth),
        control(F::kGlowOpacity),
        control(F::kInnerColor),
        control(F::kOuterColor),
    };
}

} // namespace lustrane
