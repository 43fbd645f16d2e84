#include "ui/panels/texture/LightningUI.h"

#include "effects/lightning/LightningFilter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "ui/inpreview/LightningInPreviewControl.h"

namespace lustrane {

using F = LightningFilter;

namespace {
const bool registered = registerEffectPanel<LightningUI>(F::kCode);
} // namespace

LightningUI::LightningUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout LightningUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("LightningUI", "Basic")),
        scalingMode(),
        inPreview(
            F::kPoints,
            [](PanelHost* host) { return new LightningInPreviewControl(host->hostObject(), F::kPoints); }),
        control(F::kTaper),
        control(F::kThickness),
        control(F::kJaggedness),
        control(F::kBranching),
        control(F::kBranchSpread),
        seed(F::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("LightningUI", "Glow")),
        control(F::kFlashSize),
        control(F::kFlashPerspective),
        control(F::kGlowWidth),
        control(F::kGlowOpacity),
        control(F::kInnerColor),
        control(F::kOuterColor),
    };
}

void LightningUI::BuildControls() {
    SubFilterUI::BuildControls();
    QObject* host = window() ? window()->hostObject() : nullptr;
    if (host && host->metaObject()->indexOfSlot("ReRenderCachedSettings()") >= 0)
        connect(this, SIGNAL(SettingPreviewsOutdated()), host, SLOT(ReRenderCachedSettings()),
                Qt::UniqueConnection);
}

void LightningUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    if (key != F::kPoints)
        return;
    // The setting previews are rendered over the current parameters, bolt ends included.
    const GeneralFilter* filter = currentGeneralFilter();
    if (!filter)
        return;
    const QVariant mode = filter->currentParameters().value(keys::FilterMode);
    bool ok = false;
    const int code = mode.toInt(&ok);
    if (ok && code == F::kCode)
        emit SettingPreviewsOutdated();
}

} // namespace lustrane
