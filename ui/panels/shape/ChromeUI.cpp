/*
 * Lists the Chrome panel's items, most of them bevel keys marked shared(), with the tint and the
 * reflection map left unmarked. The width takes a SelectionEdge scaler in layout(). When the
 * placement changes, OnParameterChanged() gets that scaler through widthScaler() and sets its
 * side. The enable rules depend on the surface choice alone.
 */
#include "ui/panels/shape/ChromeUI.h"

#include "effects/chrome/ChromeFilter.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

namespace {
const bool chromePanelRegistered = registerEffectPanel<ChromeUI>(ChromeFilter::kCode);
} // namespace

ChromeUI::ChromeUI(PanelHost* window) : SubFilterUI(window, ChromeFilter::kCode) {}

PanelLayout ChromeUI::layout() const {
    // The bevel keys are Bevel's and Glass's too: their controls stand beside the others.
    return {
        page(QT_TRANSLATE_NOOP("ChromeUI", "Basic")),
        scalingMode(),
        control(ChromeFilter::kWidth).measured(PanelItem::Scaler::SelectionEdge).shared(),
        control(ChromeFilter::kHeight).shared(),
        control(ChromeFilter::kSmoothness).shared(),
        control(ChromeFilter::kRoundCorners).shared(),
        radio(ChromeFilter::kPlacement, 2, 1).shared(),
        control(ChromeFilter::kSurface).shared(),
        control(ChromeFilter::kBumpDepth).shared(),
        control(ChromeFilter::kBumpSpacing).shared(),
        seed(ChromeFilter::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("ChromeUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("ChromeUI", "Highlights")),
        lighting(ChromeFilter::kLighting, true, 0.0).shared(),
        endSection(),
        section(QT_TRANSLATE_NOOP("ChromeUI", "Tint")),
        control(ChromeFilter::kTintAmount),
        control(ChromeFilter::kTintColor),
        endSection(),
        reflectionMap(ChromeFilter::kReflectionMap, false, false, true),
        page(QT_TRANSLATE_NOOP("ChromeUI", "Bevel Profile")),
        control(ChromeFilter::kProfile).shared(),
    };
}

// The seed is listed with the bump depth and spacing, so choosing kNoSurface disables it too.
EnableRules ChromeUI::enableRules() const {
    return {disabledWhen({ChromeFilter::kBumpDepth, ChromeFilter::kBumpSpacing, ChromeFilter::kSeed},
                         ChromeFilter::kSurface, {ChromeFilter::kNoSurface})};
}

// Nothing checks the type at run time: if layout() measures kWidth with another kind of scaler,
// this cast has to change with it. The returned pointer carries no ownership.
DistanceTransFormSliderScaler* ChromeUI::widthScaler() const {
    return static_cast<DistanceTransFormSliderScaler*>(scalerFor(ChromeFilter::kWidth).get());
}

// The base class handles every key first. The null test lets a placement change pass quietly when
// the width has no scaler.
void ChromeUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    // Only later conversions between pixels and percent see the new side.
    if (key == ChromeFilter::kPlacement && widthScaler())
        widthScaler()->setInsideSelection(value.toInt() == ChromeFilter::kInside);
}

} // namespace lustrane
