/*
 * Lays out the wood panel as three pages, builds the seamless box by hand and switches off the
 * controls that a seamless tile ignores. The box and the controls it governs are tied by parameter
 * key alone, so they need not share a page.
 */
#include "ui/panels/texture/WoodUI.h"

#include "effects/frame/EffectFilter.h"
#include "effects/wood/WoodFilter.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/panels/ControlBuilder.h"

#include <QCoreApplication>

namespace lustrane {

namespace {
const bool woodPanelRegistered = registerEffectPanel<WoodUI>(WoodFilter::kCode);

// The key is registered under its tooltip's sentence, so the box brings the usual label itself.
ParameterControl* makeSeamlessBox(PanelHost*) {
    // The builder is used just to look up the parameter's row and its tooltip; a missing row gives
    // a box with an empty tooltip, not a failure.
    const ControlBuilder builder(WoodFilter::kCode, QStringLiteral("WoodUI"));
    const ParameterSpec* row = builder.row(WoodFilter::kSeamless);
    return new CheckboxControl(WoodFilter::kSeamless, QCoreApplication::translate("QObject", "Seamless tile"),
                               row ? builder.tooltip(*row) : QString());
}
} // namespace

WoodUI::WoodUI(PanelHost* window) : SubFilterUI(window, WoodFilter::kCode) {}

PanelLayout WoodUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("WoodUI", "Basic")),
        scalingMode(),
        control(WoodFilter::kRingThickness),
        control(WoodFilter::kCutOffset),
        control(WoodFilter::kPulpColor),
        control(WoodFilter::kBarkColor),
        control(WoodFilter::kVariationAmount),
        control(WoodFilter::kVariationRoughness),
        control(WoodFilter::kContrast),
        rotation(WoodFilter::kOrientation, false),
        custom(WoodFilter::kSeamless, makeSeamlessBox),
        seed(WoodFilter::kSeed),
        page(QT_TRANSLATE_NOOP("WoodUI", "Knots")),
        control(WoodFilter::kKnotCount),
        control(WoodFilter::kKnotSize),
        page(QT_TRANSLATE_NOOP("WoodUI", "Grain")),
        control(WoodFilter::kGrainSize),
        control(WoodFilter::kGrainAspect),
        control(WoodFilter::kGrainDensity),
        control(WoodFilter::kGrainOpacity),
    };
}

// Ticking the box on the Basic page disables the cut offset beside it and both controls of the
// Knots page; unticking it gives them back.
EnableRules WoodUI::enableRules() const {
    return {disabledWhen({WoodFilter::kCutOffset, WoodFilter::kKnotCount, WoodFilter::kKnotSize},
                         WoodFilter::kSeamless, {true})};
}

} // namespace lustrane
