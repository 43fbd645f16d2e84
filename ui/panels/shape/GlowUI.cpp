/*
 * Describes the Glow panel as one flat page of items. Registration and the constructor use the
 * same effect code, and with no enableRules() override the distortion and lump size items do not
 * depend on the glow type here.
 */
#include "ui/panels/shape/GlowUI.h"

#include "effects/glow/GlowFilter.h"

namespace lustrane {

namespace {
const bool glowPanelRegistered = registerEffectPanel<GlowUI>(GlowFilter::kCode);
} // namespace

GlowUI::GlowUI(PanelHost* window) : SubFilterUI(window, GlowFilter::kCode) {}

PanelLayout GlowUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("GlowUI", "Basic")),
        scalingMode(),
        radio(GlowFilter::kGlowType, 3, 1),
        control(GlowFilter::kRadius),
        control(GlowFilter::kSoftenCorners),
        control(GlowFilter::kOpacity),
        control(GlowFilter::kDistortionAmount),
        control(GlowFilter::kLumpSize),
        control(GlowFilter::kGradient),
        seed(GlowFilter::kSeed),
    };
}

} // namespace lustrane
