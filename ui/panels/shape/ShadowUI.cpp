#include "ui/panels/shape/ShadowUI.h"

#include "effects/shadow/ShadowFilter.h"
#include "effects/shadow/ShadowValue.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/inpreview/ShadowInPreviewControl.h"

#include <QCheckBox>

namespace lustrane {

using F = ShadowFilter;

namespace {
const bool registered = registerEffectPanel<ShadowUI>(F::kCode);
} // namespace

ShadowUI::ShadowUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout ShadowUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ShadowUI", "Basic")),
        scalingMode(),
        inPreview(
            F::kInPreview,
            [](PanelHost* host) { return new ShadowInPreviewControl(host->hostObject(), F::kInPreview); }),
        control(F::kOpacity),
        control(F::kOverallBlur).measured(PanelItem::Scaler::SelectionBounds),
        control(F::kPerspectiveBlur).measured(PanelItem::Scaler::SelectionBounds),
        control(F::kFadeOut),
        control(F::kColor),
        control(F::kReflectSelectionColor),
    };
}

bool ShadowUI::isDropShadow() const {
    const auto* shadow = qobject_cast<ShadowInPreviewControl*>(controlFor(F::kInPreview));
    return shadow && shadow->isDropShadow();
}

bool ShadowUI::reflectsSelection() const {
    const auto* box = qobject_cast<CheckboxControl*>(controlFor(F::kReflectSelectionColor));
    return box && box->checkBox()->isChecked();
}

EnableRules ShadowUI::enableRules() const {
    const auto perspective = [](const QVariant& v) { return !ShadowValue(v.toString()).dropShadow; };
    // The colour is used unless a perspective shadow reflects the selection: each rule reads
    // the other input from its control, so the order the two values come in does not matter.
    return {
        enabledWhen({F::kPerspectiveBlur, F::kFadeOut, F::kReflectSelectionColor}, F::kInPreview,
                    perspective),
        enabledWhen({F::kColor}, F::kInPreview,
                    [this](const QVariant& v) {
                        return ShadowValue(v.toString()).dropShadow || !reflectsSelection();
                    }),
        enabledWhen({F::kColor}, F::kReflectSelectionColor,
                    [this](const QVariant& v) { return !v.toBool() || isDropShadow(); }),
    };
}

} // namespace lustrane
