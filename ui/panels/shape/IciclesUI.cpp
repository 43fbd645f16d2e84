#include "ui/panels/shape/IciclesUI.h"

#include "effects/icicles/IciclesFilter.h"
#include "filter/values/ScaledValue.h"

namespace lustrane {

using F = IciclesFilter;

namespace {
const bool registered = registerEffectPanel<IciclesUI>(F::kCode);
} // namespace

IciclesUI::IciclesUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout IciclesUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("IciclesUI", "Basic")),
        scalingMode(),
        control(F::kMaximumLength),
        control(F::kWidth),
        control(F::kDensity),
        control(F::kPointedness),
        control(F::kRegularity),
        control(F::kIceHeight),
        control(F::kEntireSelection),
        control(F::kIceColor),
        control(F::kOpacity),
        control(F::kRefraction),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("IciclesUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("IciclesUI", "Highlights")),
        lighting(F::kLighting, true, 55.0).shared(),
        endSection(),
        section(QT_TRANSLATE_NOOP("IciclesUI", "Shadow")),
        control(F::kShadowStrength),
        control(F::kShadowColor),
    };
}

EnableRules IciclesUI::enableRules() const {
    return {
        disabledWhen({F::kIceHeight}, F::kEntireSelection, {true}),
        // Unreadable text reads as the default size, which has length.
        enabledWhen({F::kDensity, F::kPointedness, F::kRegularity}, F::kMaximumLength,
                    [](const QVariant& v) { return parseScaledValue(v.toString()).value >= 1.0; }),
    };
}

} // namespace lustrane
