#include "ui/panels/shape/GlassUI.h"

#include "effects/frame/EffectFilter.h"
#include "effects/glass/GlassFilter.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/ControlBuilder.h"
#include "ui/panels/ReflectionMapPanelItem.h"

#include <QCoreApplication>

namespace lustrane {

namespace {
const bool glassPanelRegistered = registerEffectPanel<GlassUI>(GlassFilter::kCode);

// The slider of a shared bevel key under this page's own label. The key's row keeps the name
// that Bevel's and Chrome's rows give it, which every preset file carries.
PanelItem relabelled(std::int32_t key, const char* label) {
    return custom(key,
                  [key, label](PanelHost*) -> ParameterControl* {
                      const ControlBuilder builder(GlassFilter::kCode, QStringLiteral("GlassUI"));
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

GlassUI::GlassUI(PanelHost* window) : SubFilterUI(window, GlassFilter::kCode) {}

PanelLayout GlassUI::layout() const {
    // The bevel keys are Bevel's and Chrome's too: their controls stand beside the others.
    return {
        page(QT_TRANSLATE_NOOP("GlassUI", "Basic")),
        scalingMode(),
        control(GlassFilter::kWidth).measured(PanelItem::Scaler::SelectionEdge).shared(),
        relabelled(GlassFilter::kSmoothness, QT_TRANSLATE_NOOP("QObject", "Bevel Smoothness")),
        relabelled(GlassFilter::kRoundCorners, QT_TRANSLATE_NOOP("QObject", "Round Selection Corners")),
        radio(GlassFilter::kPlacement, 2, 1).shared(),
        control(GlassFilter::kGlassColor),
        control(GlassFilter::kOpacity),
        control(GlassFilter::kTinting),
        control(GlassFilter::kRefraction),
        control(GlassFilter::kInnerShadow),
        control(GlassFilter::kDropShadow),
        control(GlassFilter::kShadowOffset),
        control(GlassFilter::kShadowGlow),
        page(QT_TRANSLATE_NOOP("GlassUI", "Lighting")),
        lighting(GlassFilter::kLighting, true, 0.0).shared(),
        reflectionMap(GlassFilter::kReflectionMap, true, true, true),
        page(QT_TRANSLATE_NOOP("GlassUI", "Bevel Profile")),
        control(GlassFilter::kProfile).shared(),
    };
}

EnableRules GlassUI::enableRules() const {
    return {};
}

DistanceTransFormSliderScaler* GlassUI::widthScaler() const {
    return static_cast<DistanceTransFormSliderScaler*>(scalerFor(GlassFilter::kWidth).get());
}

void GlassUI::OnParameterChanged(int key, const QVariant& value) {
    SubFilterUI::OnParameterChanged(key, value);
    // As Bevel and Chrome do, so a width converts the same on every panel that shows it.
    if (key == GlassFilter::kPlacement && widthScaler())
        widthScaler()->setInsideSelection(value.toInt() == GlassFilter::kInside);
}

} // namespace lustrane
