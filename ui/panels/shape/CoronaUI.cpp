/*
 * Describes the Corona panel: layout() puts the shape and colour items on one page and the centre
 * offset on another, and enableRules() ties the offset items to two switches, one on each page.
 */
#include "ui/panels/shape/CoronaUI.h"

#include "effects/corona/CoronaFilter.h"

namespace lustrane {

namespace {
const bool coronaPanelRegistered = registerEffectPanel<CoronaUI>(CoronaFilter::kCode);
} // namespace

CoronaUI::CoronaUI(PanelHost* window) : SubFilterUI(window, CoronaFilter::kCode) {}

PanelLayout CoronaUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("CoronaUI", "Basic")),
        scalingMode(),
        radio(CoronaFilter::kType, 2, 1),
        control(CoronaFilter::kRadius),
        control(CoronaFilter::kFlareWidth),
        control(CoronaFilter::kStretch),
        control(CoronaFilter::kWaver),
        control(CoronaFilter::kBlur),
        control(CoronaFilter::kOpacity),
        control(CoronaFilter::kGradient),
        control(CoronaFilter::kRadiateFromSelection),
        control(CoronaFilter::kMaskSelection),
        seed(CoronaFilter::kSeed),
        page(QT_TRANSLATE_NOOP("CoronaUI", "Corona Offset")),
        control(CoronaFilter::kOffsetCenter),
        control(CoronaFilter::kHorizontalOffset),
        control(CoronaFilter::kVerticalOffset),
    };
}

// The two distances appear in both rules and need both to allow them. With radiating on, all three
// offset items are disabled; with it off and kOffsetCenter off, the box alone is usable; with it
// off and the box on, all three are.
EnableRules CoronaUI::enableRules() const {
    // Radiating from the selection has no centre to offset, whatever the offset box holds.
    return {
        disabledWhen(
            {CoronaFilter::kOffsetCenter, CoronaFilter::kHorizontalOffset, CoronaFilter::kVerticalOffset},
            CoronaFilter::kRadiateFromSelection, {true}),
        enabledWhen({CoronaFilter::kHorizontalOffset, CoronaFilter::kVerticalOffset},
                    CoronaFilter::kOffsetCenter, {true}),
    };
}

} // namespace lustrane
