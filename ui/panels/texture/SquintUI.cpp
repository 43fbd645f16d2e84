/*
 * Registers the Squint panel and lists the scaling mode and two controls on a single page, with no
 * enable rules of its own.
 */
#include "ui/panels/texture/SquintUI.h"

#include "effects/squint/SquintFilter.h"

namespace lustrane {

namespace {
const bool squintPanelRegistered = registerEffectPanel<SquintUI>(SquintFilter::kCode);
} // namespace

SquintUI::SquintUI(PanelHost* window) : SubFilterUI(window, SquintFilter::kCode) {}

PanelLayout SquintUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SquintUI", "Basic")),
        scalingMode(),
        control(SquintFilter::kGhostRadius),
        control(SquintFilter::kStreakBrightness),
    };
}

} // namespace lustrane
