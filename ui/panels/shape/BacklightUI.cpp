/*
 * Describes the Backlight panel as data for the SubFilterUI base. Static initialisation registers
 * the class under the effect's code, the constructor hands the base that same code, and layout()
 * returns the items in order, each page() starting a new group.
 */
#include "ui/panels/shape/BacklightUI.h"

#include "effects/backlight/BacklightFilter.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"

namespace lustrane {

namespace {
const bool backlightPanelRegistered = registerEffectPanel<BacklightUI>(BacklightFilter::kCode);
} // namespace

BacklightUI::BacklightUI(PanelHost* window) : SubFilterUI(window, BacklightFilter::kCode) {}

PanelLayout BacklightUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BacklightUI", "Basic")),
        scalingMode(),
        inPreview(BacklightFilter::kInPreview,
                  [](PanelHost* host) {
                      // The effect code is passed along because the Extrude panel builds this same
                      // control class with its own code.
                      return new ExtrudeInPreviewControl(host->hostObject(), BacklightFilter::kInPreview,
                                                         BacklightFilter::kCode);
                  }),
        control(BacklightFilter::kExpand),
        radio(BacklightFilter::kDrawingMode, 2, 1),
        control(BacklightFilter::kSlices),
        control(BacklightFilter::kBlur),
        control(BacklightFilter::kStreaks),
        control(BacklightFilter::kStreakSize),
        seed(BacklightFilter::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("BacklightUI", "Color")),
        control(BacklightFilter::kGradient),
        control(BacklightFilter::kOpacity),
    };
}

} // namespace lustrane
