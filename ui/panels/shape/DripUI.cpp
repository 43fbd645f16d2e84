/*
 * Describes the Drip panel, whose drip and melt items each hang on a length of their own.
 * enableRules() passes hasLength() as the test for both lengths, so the two groups switch on and
 * off independently.
 */
#include "ui/panels/shape/DripUI.h"

#include "effects/drip/DripFilter.h"
#include "filter/values/ScaledValue.h"

namespace lustrane {

namespace {
const bool dripPanelRegistered = registerEffectPanel<DripUI>(DripFilter::kCode);

// A length of any mode counts once it is more than a trace; unreadable text reads as the default size.
bool hasLength(const QVariant& value) {
    // Just the number is tested, not its mode: 0 gives false and 0.01 gives true. The small
    // threshold keeps rounding residue from counting as a length.
    return parseScaledValue(value.toString()).value > 0.000001;
}
} // namespace

DripUI::DripUI(PanelHost* window) : SubFilterUI(window, DripFilter::kCode) {}

PanelLayout DripUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("DripUI", "Basic")),
        scalingMode(),
        control(DripFilter::kDripLength),
        control(DripFilter::kWidth),
        control(DripFilter::kDensity),
        control(DripFilter::kTaper),
        control(DripFilter::kDribble),
        seed(DripFilter::kSeed),
        page(QT_TRANSLATE_NOOP("DripUI", "Melt")),
        control(DripFilter::kMeltLength),
        control(DripFilter::kRippleWidth),
        control(DripFilter::kPooling),
        page(QT_TRANSLATE_NOOP("DripUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("DripUI", "Highlights")),
        lighting(DripFilter::kLighting, true, 55.0).shared(),
        endSection(),
        section(QT_TRANSLATE_NOOP("DripUI", "Shadow")),
        control(DripFilter::kShadowStrength),
        control(DripFilter::kShadowColor),
        endSection(),
        control(DripFilter::kCoverage),
    };
}

// Neither length is disabled by a rule, so a group can be brought back from zero. The lighting,
// shadow and coverage items follow the drip length, so with drips at 0 and a melt length set they
// are disabled while ripple width and pooling stay usable.
EnableRules DripUI::enableRules() const {
    return {
        enabledWhen({DripFilter::kWidth, DripFilter::kDensity, DripFilter::kTaper, DripFilter::kDribble,
                     DripFilter::kSeed, DripFilter::kLighting, DripFilter::kShadowStrength,
                     DripFilter::kShadowColor, DripFilter::kCoverage},
                    DripFilter::kDripLength, hasLength),
        enabledWhen({DripFilter::kRippleWidth, DripFilter::kPooling}, DripFilter::kMeltLength, hasLength),
    };
}

} // namespace lustrane
