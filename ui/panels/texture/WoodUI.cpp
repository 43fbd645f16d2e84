#include "ui/panels/texture/WoodUI.h"

#include "effects/frame/EffectFilter.h"
#include "effects/wood/WoodFilter.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/panels/ControlBuilder.h"

#include <QCoreApplication>

namespace lustrane {

using F = WoodFilter;

namespace {
const bool registered = registerEffectPanel<WoodUI>(F::kCode);

// The key is registered under its tooltip's sentence, so the box brings the usual label itself.
ParameterControl* makeSeamlessBox(PanelHost*) {
    const ControlBuilder builder(F::kCode, QStringLiteral("WoodUI"));
    const ParameterSpec* row = builder.row(F::kSeamless);
    return new CheckboxControl(F::kSeamless, QCoreApplication::translate("QObject", "Seamless tile"),
                               row ? builder.tooltip(*row) : QString());
}
} // namespace

WoodUI::WoodUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout WoodUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("WoodUI", "Basic")),
        scalingMode(),
        control(F::kRingThickness),
        control(F::kCutOffset),
        control(F::kPulpColor),
        control(F::kBarkColor),
        control(F::kVariationAmount),
        control(F::kVariationRoughness),
        control(F::kContrast),
        rotation(F::kOrientation, false),
        custom(F::kSeamless, makeSeamlessBox),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("WoodUI", "Knots")),
        control(F::kKnotCount),
        control(F::kKnotSize),
        page(QT_TRANSLATE_NOOP("WoodUI", "Grain")),
        control(F::kGrainSize),
        control(F::kGrainAspect),
        control(F::kGrainDensity),
        control(F::kGrainOpacity),
    };
}

EnableRules WoodUI::enableRules() const {
    return {disabledWhen({F::kCutOffset, F::kKnotCount, F::kKnotSize}, F::kSeamless, {true})};
}

} // namespace lustrane
