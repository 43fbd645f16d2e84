#include "ui/panels/GlassUI.h"

#include "effects/glass/GlassFilter.h"
#include "ui/controls/SliderScaler.h"
#include "ui/panels/ReflectionMapPanelItem.h"

namespace lustrane {

using F = GlassFilter;

namespace {
const bool registered = registerEffectPanel<GlassUI>(F::kCode);
} // namespace

GlassUI::GlassUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout GlassUI::layout() const {
    // The bevel keys are Bevel's and Chrome's too: their controls stand beside the others.
    return {
        page(QT_TRANSLATE_NOOP("GlassUI", "Basic")),
        scalingMode(),
        control(F::kWidth).measured(PanelItem::Scaler::SelectionEdge).shared(),
        control(F::kSmoothness).shared(),
        control(F::kRoundCorners).shared(),
        radio(F::kPlacement, 2, 1).shared(),
        control(F::kGlassColor),
        control(F::kOpacity),
        control(F::kTinting),
        control(F::kRefraction),
        control(F::kInnerShadow),
        control(F::kDropShadow),
        control(F::kShadowOffset),
        control(F::kShadowGlow),
        page(QT_TRANSLATE_NOOP("GlassUI", "Lighting")),
        lighting(F::kLighting, true, 0.0).shared(),
        reflectionMap(F::kReflectionMap, true, true, true),
        page(QT_TRANSLATE_NOOP("GlassUI", "Bevel Profile")),
        control(F::kProfile).shared(),
    };
}

EnableRules GlassUI::enableRules() const {
    return {};
}

DistanceTransFormSliderScaler* GlassUI::widthScaler() const {
    return static_cast<DistanceTransFormSliderScaler*>(scalerFor(F::kWidth).get());
}

void GlassUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    // As Bevel and Chrome do, so a width converts the same on every panel that shows it.
    if (key == F::kPlacement && widthScaler())
        widthScaler()->setInsideSelection(value.toInt() == F::kInside);
}

} // namespace lustrane
