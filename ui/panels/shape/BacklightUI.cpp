#include "ui/panels/shape/BacklightUI.h"

#include "effects/backlight/BacklightFilter.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"

namespace lustrane {

using F = BacklightFilter;

namespace {
const bool registered = registerEffectPanel<BacklightUI>(F::kCode);
} // namespace

BacklightUI::BacklightUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout BacklightUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BacklightUI", "Basic")),
        scalingMode(),
        inPreview(F::kInPreview,
                  [](PanelHost* host) {
                      return new ExtrudeInPreviewControl(host->hostObject(), F::kInPreview, F::kCode);
                  }),
        control(F::kExpand),
        radio(F::kDrawingMode, 2, 1),
        control(F::kSlices),
        control(F::kBlur),
        control(F::kStreaks),
        control(F::kStreakSize),
        seed(F::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("BacklightUI", "Color")),
        control(F::kGradient),
        control(F::kOpacity),
    };
}

} // namespace lustrane
