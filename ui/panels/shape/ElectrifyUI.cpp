/*
 * Describes the Electrify panel as a bolt page and a glow page. It adds no enable rules to those
 * of the base class, and its seed is the one item marked shared().
 */
#include "ui/panels/shape/ElectrifyUI.h"

#include "effects/electrify/ElectrifyFilter.h"

namespace lustrane {

namespace {
// The constant exists for its initialiser, which registers the panel during static initialisation.
// The order relative to other source files is unspecified.
const bool electrifyPanelRegistered = registerEffectPanel<ElectrifyUI>(ElectrifyFilter::kCode);
} // namespace

ElectrifyUI::ElectrifyUI(PanelHost* window) : SubFilterUI(window, ElectrifyFilter::kCode) {}

PanelLayout ElectrifyUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ElectrifyUI", "Basic")),
        scalingMode(),
        control(ElectrifyFilter::kSpacing),
        control(ElectrifyFilter::kLength),
        control(ElectrifyFilter::kThickness),
        control(ElectrifyFilter::kJaggedness),
        control(ElectrifyFilter::kBranching),
        control(ElectrifyFilter::kBranchSpread),
        control(ElectrifyFilter::kRadiate),
        seed(ElectrifyFilter::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("ElectrifyUI", "Glow")),
        control(ElectrifyFilter::kGlowWidth),
        control(ElectrifyFilter::kGlowOpacity),
        control(ElectrifyFilter::kInnerColor),
        control(ElectrifyFilter::kOuterColor),
    };
}

} // namespace lustrane
