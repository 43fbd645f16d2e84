/*
 * Describes the Icicles panel, with the ice itself on one page and its lighting on the other. Two
 * separate rules govern the first page: one follows the entire-selection switch, the other follows
 * the number parsed from the maximum length.
 */
#include "ui/panels/shape/IciclesUI.h"

#include "effects/icicles/IciclesFilter.h"
#include "filter/values/ScaledValue.h"

namespace lustrane {

namespace {
const bool iciclesPanelRegistered = registerEffectPanel<IciclesUI>(IciclesFilter::kCode);
} // namespace

IciclesUI::IciclesUI(PanelHost* window) : SubFilterUI(window, IciclesFilter::kCode) {}

PanelLayout IciclesUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("IciclesUI", "Basic")),
        scalingMode(),
        control(IciclesFilter::kMaximumLength),
        control(IciclesFilter::kWidth),
        control(IciclesFilter::kDensity),
        control(IciclesFilter::kPointedness),
        control(IciclesFilter::kRegularity),
        control(IciclesFilter::kIceHeight),
        control(IciclesFilter::kEntireSelection),
        control(IciclesFilter::kIceColor),
        control(IciclesFilter::kOpacity),
        control(IciclesFilter::kRefraction),
        seed(IciclesFilter::kSeed),
        page(QT_TRANSLATE_NOOP("IciclesUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("IciclesUI", "Highlights")),
        lighting(IciclesFilter::kLighting, true, 55.0).shared(),
        endSection(),
        section(QT_TRANSLATE_NOOP("IciclesUI", "Shadow")),
        control(IciclesFilter::kShadowStrength),
        control(IciclesFilter::kShadowColor),
    };
}

// The length test looks at the number alone and includes its limit: 0.5 disables density,
// pointedness and regularity, while 1 enables them. Width is not in the list, so it stays usable
// at any length, as does the maximum length itself.
EnableRules IciclesUI::enableRules() const {
    return {
        disabledWhen({IciclesFilter::kIceHeight}, IciclesFilter::kEntireSelection, {true}),
        // Unreadable text reads as the default size, which has length.
        enabledWhen({IciclesFilter::kDensity, IciclesFilter::kPointedness, IciclesFilter::kRegularity},
                    IciclesFilter::kMaximumLength,
                    [](const QVariant& v) { return parseScaledValue(v.toString()).value >= 1.0; }),
    };
}

} // namespace lustrane
