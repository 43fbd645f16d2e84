/*
 * Lists the Bevel panel's items and keeps the width scaler in step with the placement. layout()
 * asks for a SelectionEdge scaler on the width, widthScaler() fetches it back by key, and
 * OnParameterChanged() tells it which side of the edge applies.
 */
#include "ui/panels/shape/BevelUI.h"

#include "effects/bevel/BevelFilter.h"
#include "ui/controls/widgets/SliderScaler.h"

namespace lustrane {

namespace {
const bool bevelPanelRegistered = registerEffectPanel<BevelUI>(BevelFilter::kCode);
} // namespace

BevelUI::BevelUI(PanelHost* window) : SubFilterUI(window, BevelFilter::kCode) {}

PanelLayout BevelUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("BevelUI", "Basic")),
        scalingMode(),
        control(BevelFilter::kWidth).measured(PanelItem::Scaler::SelectionEdge),
        control(BevelFilter::kHeight),
        control(BevelFilter::kSmoothness),
        control(BevelFilter::kRoundCorners),
        radio(BevelFilter::kPlacement, 2, 1),
        control(BevelFilter::kDarken),
        control(BevelFilter::kShadeInterior),
        control(BevelFilter::kSurface),
        control(BevelFilter::kBumpDepth),
        control(BevelFilter::kBumpSpacing),
        seed(BevelFilter::kSeed).shared(),
        page(QT_TRANSLATE_NOOP("BevelUI", "Lighting")),
        lighting(BevelFilter::kLighting, true, 0.0),
        control(BevelFilter::kShadowColor),
        page(QT_TRANSLATE_NOOP("BevelUI", "Bevel Profile")),
        control(BevelFilter::kProfile),
    };
}

// The two bump sliders and the seed go together: kNoSurface disables all three, any other surface
// leaves them usable.
EnableRules BevelUI::enableRules() const {
    return {disabledWhen({BevelFilter::kBumpDepth, BevelFilter::kBumpSpacing, BevelFilter::kSeed},
                         BevelFilter::kSurface, {BevelFilter::kNoSurface})};
}

// The cast is unchecked, so its type must agree with the scaler layout() requests for kWidth. A
// null stays null for the caller to test.
DistanceTransFormSliderScaler* BevelUI::widthScaler() const {
    return static_cast<DistanceTransFormSliderScaler*>(scalerFor(BevelFilter::kWidth).get());
}

// Any placement other than kInside is passed on as not inside.
void BevelUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    // Only later conversions between pixels and percent see the new side.
    if (key == BevelFilter::kPlacement && widthScaler())
        widthScaler()->setInsideSelection(value.toInt() == BevelFilter::kInside);
}

} // namespace lustrane
