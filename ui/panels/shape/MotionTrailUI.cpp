/*
 * Describes the Motion Trail panel. The in-preview item is built by a factory taking the host, and
 * the remaining items are plain controls, one of which depends on the taper.
 */
#include "ui/panels/shape/MotionTrailUI.h"

#include "effects/motiontrail/MotionTrailFilter.h"
#include "ui/inpreview/MotionTrailInPreviewControl.h"

namespace lustrane {

namespace {
const bool motionTrailPanelRegistered = registerEffectPanel<MotionTrailUI>(MotionTrailFilter::kCode);
} // namespace

MotionTrailUI::MotionTrailUI(PanelHost* window) : SubFilterUI(window, MotionTrailFilter::kCode) {}

PanelLayout MotionTrailUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("MotionTrailUI", "Basic")),
        scalingMode(),
        inPreview(MotionTrailFilter::kInPreview,
                  [](PanelHost* host) {
                      // Unlike the control the Extrude panel builds, this one takes no effect
                      // code, just the host object and the key.
                      return new MotionTrailInPreviewControl(host->hostObject(),
                                                             MotionTrailFilter::kInPreview);
                  }),
        control(MotionTrailFilter::kTaper),
        control(MotionTrailFilter::kCompressSides),
        control(MotionTrailFilter::kOpacity),
        control(MotionTrailFilter::kMaskSelection),
    };
}

// The match is on the value 0 itself, so a taper of 1 already leaves the side compression usable.
EnableRules MotionTrailUI::enableRules() const {
    // Without a taper the sides have nothing to curve toward.
    return {disabledWhen({MotionTrailFilter::kCompressSides}, MotionTrailFilter::kTaper, {0})};
}

} // namespace lustrane
