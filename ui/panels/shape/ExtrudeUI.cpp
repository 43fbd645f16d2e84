/*
 * Describes the Extrude panel on a single page, with the direction and distance handled by a
 * control built for the preview through a factory that receives the host.
 */
#include "ui/panels/shape/ExtrudeUI.h"

#include "effects/extrude/ExtrudeFilter.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

namespace {
const bool extrudePanelRegistered = registerEffectPanel<ExtrudeUI>(ExtrudeFilter::kCode);
} // namespace

ExtrudeUI::ExtrudeUI(PanelHost* window) : SubFilterUI(window, ExtrudeFilter::kCode) {}

// QT_TRANSLATE_NOOP marks a text for extraction and yields the plain literal, without its context.
// That is why layerFill() is also given "ExtrudeUI": the two context strings must match for a
// lookup to find the label.
PanelLayout ExtrudeUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ExtrudeUI", "Basic")),
        scalingMode(),
        inPreview(ExtrudeFilter::kInPreview,
                  [](PanelHost* host) {
                      return new ExtrudeInPreviewControl(host->hostObject(), ExtrudeFilter::kInPreview,
                                                         ExtrudeFilter::kCode);
                  }),
        control(ExtrudeFilter::kTaper),
        control(ExtrudeFilter::kSmoothness),
        layerFill(ExtrudeFilter::kCode, ExtrudeFilter::kSideColor, "ExtrudeUI",
                  QT_TRANSLATE_NOOP("ExtrudeUI", "Color")),
        rotation(ExtrudeFilter::kLightDirection, false),
        section(QT_TRANSLATE_NOOP("ExtrudeUI", "Highlights")),
        control(ExtrudeFilter::kHighlightBrightness),
        control(ExtrudeFilter::kHighlightColor),
        endSection(),
        control(ExtrudeFilter::kShadowing),
    };
}

} // namespace lustrane
