#include "ui/panels/shape/MotionTrailUI.h"

#include "effects/motiontrail/MotionTrailFilter.h"
#include "ui/inpreview/MotionTrailInPreviewControl.h"

namespace lustrane {

using F = MotionTrailFilter;

namespace {
const bool registered = registerEffectPanel<MotionTrailUI>(F::kCode);
} // namespace

MotionTrailUI::MotionTrailUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout MotionTrailUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("MotionTrailUI", "Basic")),
        scalingMode(),
        inPreview(F::kInPreview,
                  [](PanelHost* host) {
                      return new MotionTrailInPreviewControl(host->hostObject(), F::kInPreview);
                  }),
        control(F::kTaper),
        control(F::kCompressSides),
        control(F::kOpacity),
        control(F::kMaskSelection),
    };
}

EnableRules MotionTrailUI::enableRules() const {
    // Without a taper the sides have nothing to curve toward.
    return {disabledWhen({F::kCompressSides}, F::kTaper, {0})};
}

} // namespace lustrane
