#include "ui/panels/shape/GlassUI.h"

#include "effects/frame/EffectFilter.h"
#include "effects/glass/GlassFilter.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/ControlBuilder.h"
#include "ui/panels/ReflectionMapPanelItem.h"

#include <QCoreApplication>

namespace lustrane {

using F = GlassFilter;

namespace {
const bool registered = registerEffectPanel<GlassUI>(F::kCode);

// The slider of a shared bevel key under this page's own label. The key's row keeps the name
// that Bevel's and Chrome's rows give it, which every preset file carries.
PanelItem relabelled(std::int32_t key, const char* label) {
    return custom(key,
                  [key, label](PanelHost*) -> ParameterControl* {
                      const ControlBuilder builder(F::kCode, QStringLiteral("GlassUI"));
                      const ParameterSpec* row = builder.row(key);
                      const SliderSettings s = builder.sliderSettings(*row, 0);
                      const QString text = QCoreApplication::translate("QObject", label);
                      if (s.integer)
                          return new IntSliderControl(key, text, s.tooltip, int(s.minimum), int(s.maximum),
                                                      s.midpointPosition, s.midpointValue, s.labelWidth);
                      return new DoubleSliderControl(key, text, s.tooltip, s.minimum, s.maximum,
                                                     s.midpointPosition, s.midpointValue, s.step,
                                                     s.labelWidth);
                  })
        .shared();
}
} // namespace

GlassUI::GlassUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout GlassUI::layout() const {
    // The bevel keys are Bevel's and Chrome's too: their controls stand beside the others.
    return {
        page(QT_TRANSLATE_NOOP("GlassUI", "Basic")),
        scalingMode(),
        control(F::kWidth).measured(PanelItem::Scaler::SelectionEdge).shared(),
        relabelled(F::kSmoothness, QT_TRANSLATE_NOOP("QObject", "Bevel Smoothness")),
        relabelled(F::kRoundCorners, QT_TRANSLATE_NOOP("QObject", "Round Selection Corners")),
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
