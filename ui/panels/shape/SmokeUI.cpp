#include "ui/panels/shape/SmokeUI.h"

#include "effects/smoke/SmokeFilter.h"

namespace lustrane {

using F = SmokeFilter;

namespace {
const bool registered = registerEffectPanel<SmokeUI>(F::kCode);
} // namespace

SmokeUI::SmokeUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout SmokeUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SmokeUI", "Basic")),
        scalingMode(),
        radio(F::kType, 2, 1),
        rotation(F::kDirection, false),
        control(F::kColumnLength),
        control(F::kPuffSize),
        control(F::kExpansion),
        control(F::kWaver),
        control(F::kRoughness),
        control(F::kOpacity),
        control(F::kLayered),
        control(F::kStartFromBottom),
        control(F::kMaskSelection),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("SmokeUI", "Color and Lighting")),
        control(F::kSmokeColor),
        control(F::kSoot),
        rotation(F::kLightDirection, false),
        control(F::kLightStrength),
        control(F::kLightColor),
    };
}

} // namespace lustrane
