#include "ui/panels/shape/DripUI.h"

#include "effects/drip/DripFilter.h"
#include "filter/values/ScaledValue.h"

namespace lustrane {

using F = DripFilter;

namespace {
const bool registered = registerEffectPanel<DripUI>(F::kCode);

// A length of any mode counts once it is more than a trace; unreadable text reads as the default size.
bool hasLength(const QVariant& value) {
    return parseScaledValue(value.toString()).value > 0.000001;
}
} // namespace

DripUI::DripUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout DripUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("DripUI", "Basic")),
        scalingMode(),
        control(F::kDripLength),
        control(F::kWidth),
        control(F::kDensity),
        control(F::kTaper),
        control(F::kDribble),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("DripUI", "Melt")),
        control(F::kMeltLength),
        control(F::kRippleWidth),
        control(F::kPooling),
        page(QT_TRANSLATE_NOOP("DripUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("DripUI", "Highlights")),
        lighting(F::kLighting, true, 55.0).shared(),
        endSection(),
        section(QT_TRANSLATE_NOOP("DripUI", "Shadow")),
        control(F::kShadowStrength),
        control(F::kShadowColor),
        endSection(),
        control(F::kCoverage),
    };
}

EnableRules DripUI::enableRules() const {
    return {
        enabledWhen({F::kWidth, F::kDensity, F::kTaper, F::kDribble, F::kSeed, F::kLighting,
                     F::kShadowStrength, F::kShadowColor, F::kCoverage},
                    F::kDripLength, hasLength),
        enabledWhen({F::kRippleWidth, F::kPooling}, F::kMeltLength, hasLength),
    };
}

} // namespace lustrane
