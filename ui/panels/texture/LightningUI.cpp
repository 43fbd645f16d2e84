/*
 * Describes the Lightning panel and keeps the cached setting previews in step with the bolt's
 * position. Building the controls connects the panel's signal to the host, if the host has a
 * matching slot. Later, a change of the bolt's points emits that signal, provided Lightning is the
 * current effect.
 */
#include "ui/panels/texture/LightningUI.h"

#include "effects/lightning/LightningFilter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "ui/inpreview/LightningInPreviewControl.h"

namespace lustrane {

namespace {
const bool lightningPanelRegistered = registerEffectPanel<LightningUI>(LightningFilter::kCode);
} // namespace

LightningUI::LightningUI(PanelHost* window) : SubFilterUI(window, LightningFilter::kCode) {}

PanelLayout LightningUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("LightningUI", "Basic")),
        scalingMode(),
        inPreview(LightningFilter::kPoints,
                  [](PanelHost* host) {
                      // The lambda captures nothing: the host arrives as its argument, and the key
                      // tells the control which parameter holds the points.
                      return new LightningInPreviewControl(host->hostObject(), LightningFilter::kPoints);
                  }),
        control(LightningFilter::kTaper),
        control(LightningFilter::kThickness),
        control(LightningFilter::kJaggedness),
        control(LightningFilter::kBranching),
        control(LightningFilter::kBranchSpread),
        seed(LightningFilter::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("LightningUI", "Glow")),
        control(LightningFilter::kFlashSize),
        control(LightningFilter::kFlashPerspective),
        control(LightningFilter::kGlowWidth),
        control(LightningFilter::kGlowOpacity),
        control(LightningFilter::kInnerColor),
        control(LightningFilter::kOuterColor),
    };
}

// The slot is looked up by name at run time, so a host without it is skipped and Qt prints no
// connection warning. The unique connection keeps a second build from rendering the previews twice
// for one change.
void LightningUI::BuildControls() {
    SubFilterUI::BuildControls();
    QObject* host = window() ? window()->hostObject() : nullptr;
    if (host && host->metaObject()->indexOfSlot("ReRenderCachedSettings()") >= 0)
        connect(this, SIGNAL(SettingPreviewsOutdated()), host, SLOT(ReRenderCachedSettings()),
                Qt::UniqueConnection);
}

void LightningUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    if (key != LightningFilter::kPoints)
        return;
    // The setting previews are rendered over the current parameters, bolt ends included.
    const GeneralFilter* filter = window() ? window()->controlContext().general : nullptr;
    // Without a window or a general filter the current effect cannot be told, so no signal goes
    // out.
    if (!filter)
        return;
    // A missing or non-numeric mode leaves ok false. Testing the number alone would not do, since
    // a failed conversion also yields 0.
    const QVariant mode = filter->currentParameters().value(keys::FilterMode);
    bool ok = false;
    const int code = mode.toInt(&ok);
    if (ok && code == LightningFilter::kCode)
        emit SettingPreviewsOutdated();
}

} // namespace lustrane
