#include "ui/panels/shape/ChromeUI.h"

#include "effects/chrome/ChromeFilter.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

using F = ChromeFilter;

namespace {
const bool registered = registerEffectPanel<ChromeUI>(F::kCode);
} // namespace

ChromeUI::ChromeUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout ChromeUI::layout() const {
    // The bevel keys are Bevel's and Glass's too: their controls stand beside the others.
    return {
        page(QT_TRANSLATE_NOOP("ChromeUI", "Basic")),
        scalingMode(),
        control(F::kWidth).measured(PanelItem::Scaler::SelectionEdge).shared(),
        control(F::kHeight).shared(),
        control(F::kSmoothness).shared(),
        control(F::kRoundCorners).shared(),
        radio(F::kPlacement, 2, 1).shared(),
        control(F::kSurface).shared(),
        control(F::kBumpDepth).shared(),
        control(F::kBumpSpacing).shared(),
        seed(F::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("ChromeUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("ChromeUI", "Highlights")),
        lighting(F::kLighting, true, 0.0).shared(),
        endSection(),
        section(QT_TRANSLATE_NOOP("ChromeUI", "Tint")),
        control(F::kTintAmount),
        control(F::kTintColor),
        endSection(),
        reflectionMap(F::kReflectionMap, false, false, true),
        page(QT_TRANSLATE_NOOP("ChromeUI", "Bevel Profile")),
        control(F::kProfile).shared(),
    };
}

EnableRules ChromeUI::enableRules() const {
    return {disabledWhen({F::kBumpDepth, F::kBumpSpacing, F::kSeed}, F::kSurface, {F::kNoSurface})};
}

DistanceTransFormSliderScaler* ChromeUI::widthScaler() const {
    return static_cast<DistanceTransFormSliderScaler*>(scalerFor(F::kWidth).get());
}

void ChromeUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    // Only later conversions between pixels and percent see the new side.
    if (key == F::kPlacement && widthScaler())
        widthScaler()->setInsideSelection(value.toInt() == F::kInside);
}

} // namespace lustrane
