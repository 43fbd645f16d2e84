#include "ui/panels/shape/GlowUI.h"

#include "effects/glow/GlowFilter.h"

namespace lustrane {

using F = GlowFilter;

namespace {
const bool registered = registerEffectPanel<GlowUI>(F::kCode);
} // namespace

GlowUI::GlowUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout GlowUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("GlowUI", "Basic")),
        scalingMode(),
        radio(F::kGlowType, 3, 1),
        control(F::kRadius),
        control(F::kSoftenCorners),
        control(F::kOpacity),
        control(F::kDistortionAmount),
        control(F::kLumpSize),
        control(F::kGradient),
        seed(F::kSeed),
    };
}

} // namespace lustrane
