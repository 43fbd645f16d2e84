#include "ui/panels/shape/ExtrudeUI.h"

#include "effects/extrude/ExtrudeFilter.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

using F = ExtrudeFilter;

namespace {
const bool registered = registerEffectPanel<ExtrudeUI>(F::kCode);
} // namespace

ExtrudeUI::ExtrudeUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout ExtrudeUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ExtrudeUI", "Basic")),
        scalingMode(),
        inPreview(F::kInPreview,
                  [](PanelHost* host) {
                      return new ExtrudeInPreviewControl(host->hostObject(), F::kInPreview, F::kCode);
                  }),
        control(F::kTaper),
        control(F::kSmoothness),
        layerFill(F::kCode, F::kSideColor, "ExtrudeUI", QT_TRANSLATE_NOOP("ExtrudeUI", "Color")),
        rotation(F::kLightDirection, false),
        section(QT_TRANSLATE_NOOP("ExtrudeUI", "Highlights")),
        control(F::kHighlightBrightness),
        control(F::kHighlightColor),
        endSection(),
        control(F::kShadowing),
    };
}

} // namespace lustrane
