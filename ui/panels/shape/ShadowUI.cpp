/*
 * Describes the Shadow panel, whose enable rules depend on two inputs: the shadow text edited in
 * the preview and the reflection checkbox. Each colour rule takes its own input from the value it
 * is handed and the other from the live control, through isDropShadow() or reflectsSelection().
 */
#include "ui/panels/shape/ShadowUI.h"

#include "effects/shadow/ShadowFilter.h"
#include "effects/shadow/ShadowValue.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/inpreview/ShadowInPreviewControl.h"

#include <QCheckBox>

namespace lustrane {

namespace {
const bool shadowPanelRegistered = registerEffectPanel<ShadowUI>(ShadowFilter::kCode);
} // namespace

ShadowUI::ShadowUI(PanelHost* window) : SubFilterUI(window, ShadowFilter::kCode) {}

PanelLayout ShadowUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ShadowUI", "Basic")),
        scalingMode(),
        inPreview(ShadowFilter::kInPreview,
                  [](PanelHost* host) {
                      return new ShadowInPreviewControl(host->hostObject(), ShadowFilter::kInPreview);
                  }),
        control(ShadowFilter::kOpacity),
        control(ShadowFilter::kOverallBlur).measured(PanelItem::Scaler::SelectionBounds),
        control(ShadowFilter::kPerspectiveBlur).measured(PanelItem::Scaler::SelectionBounds),
        control(ShadowFilter::kFadeOut),
        control(ShadowFilter::kColor),
        control(ShadowFilter::kReflectSelectionColor),
    };
}

// A missing control, or one of another type, makes qobject_cast give null and the answer false,
// which the colour rule treats as a perspective shadow.
bool ShadowUI::isDropShadow() const {
    const auto* shadow = qobject_cast<ShadowInPreviewControl*>(controlFor(ShadowFilter::kInPreview));
    return shadow && shadow->isDropShadow();
}

// Without the checkbox the answer is false, which leaves the colour usable.
bool ShadowUI::reflectsSelection() const {
    const auto* box = qobject_cast<CheckboxControl*>(controlFor(ShadowFilter::kReflectSelectionColor));
    return box && box->checkBox()->isChecked();
}

// With reflection on, a drop shadow keeps the colour usable and a perspective one disables it;
// with reflection off, both keep it. Two of the tests capture this, so the rules must not be
// evaluated after the panel is gone.
EnableRules ShadowUI::enableRules() const {
    const auto perspective = [](const QVariant& v) { return !ShadowValue(v.toString()).dropShadow; };
    // The colour is used unless a perspective shadow reflects the selection: each rule reads
    // the other input from its control, so the order the two values come in does not matter.
    return {
        enabledWhen(
            {ShadowFilter::kPerspectiveBlur, ShadowFilter::kFadeOut, ShadowFilter::kReflectSelectionColor},
            ShadowFilter::kInPreview, perspective),
        enabledWhen({ShadowFilter::kColor}, ShadowFilter::kInPreview,
                    [this](const QVariant& v) {
                        return ShadowValue(v.toString()).dropShadow || !reflectsSelection();
                    }),
        enabledWhen({ShadowFilter::kColor}, ShadowFilter::kReflectSelectionColor,
                    [this](const QVariant& v) { return !v.toBool() || isDropShadow(); }),
    };
}

} // namespace lustrane
