#include "ui/panels/shape/BevelUI.h"

#include "effects/bevel/BevelFilter.h"
#include "ui/controls/widgets/SliderScaler.h"

namespace lustrane {

using F = BevelFilter;

namespace {
const bool registered = registerEffectPanel<BevelUI>(F::kCode);
} // namespace

BevelUI::BevelUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout BevelUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BevelUI", "Basic")),
        scalingMode(),
        control(F::kWidth).measured(PanelItem::Scaler::SelectionEdge),
        control(F::kHeight),
        control(F::kSmoothness),
        control(F::kRoundCorners),
        radio(F::kPlacement, 2, 1),
        control(F::kDarken),
        control(F::kShadeInterior),
        control(F::kSurface),
        control(F::kBumpDepth),
        control(F::kBumpSpacing),
        seed(F::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("BevelUI", "Lighting")),
        lighting(F::kLighting, true, 0.0),
        control(F::kShadowColor),
        page(QT_TRANSLATE_NOOP("BevelUI", "Bevel Profile")),
        control(F::kProfile),
    };
}

EnableRules BevelUI::enableRules() const {
    return {disabledWhen({F::kBumpDepth, F::kBumpSpacing, F::kSeed}, F::kSurface, {F::kNoSurface})};
}

DistanceTransFormSliderScaler* BevelUI::widthScaler() const {
    return static_cast<DistanceTransFormSliderScaler*>(scalerFor(F::kWidth).get());
}

void BevelUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    // Only later conversions between pixels and percent see the new side.
    if (key == F::kPlacement && widthScaler())
        widthScaler()->setInsideSelection(value.toInt() == F::kInside);
}

} // namespace lustrane
