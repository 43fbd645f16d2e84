#include "ui/panels/texture/SquintUI.h"

#include "effects/squint/SquintFilter.h"

namespace lustrane {

using F = SquintFilter;

namespace {
const bool registered = registerEffectPanel<SquintUI>(F::kCode);
} // namespace

SquintUI::SquintUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout SquintUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SquintUI", "Basic")),
        scalingMode(),
        control(F::kGhostRadius),
        control(F::kStreakBrightness),
    };
}

} // namespace lustrane
