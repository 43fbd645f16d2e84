#include "ui/panels/shape/CoronaUI.h"

#include "effects/corona/CoronaFilter.h"

namespace lustrane {

using F = CoronaFilter;

namespace {
const bool registered = registerEffectPanel<CoronaUI>(F::kCode);
} // namespace

CoronaUI::CoronaUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout CoronaUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("CoronaUI", "Basic")),
        scalingMode(),
        radio(F::kType, 2, 1),
        control(F::kRadius),
        control(F::kFlareWidth),
        control(F::kStretch),
        control(F::kWaver),
        control(F::kBlur),
        control(F::kOpacity),
        control(F::kGradient),
        control(F::kRadiateFromSelection),
        control(F::kMaskSelection),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("CoronaUI", "Corona Offset")),
        control(F::kOffsetCenter),
        control(F::kHorizontalOffset),
        control(F::kVerticalOffset),
    };
}

EnableRules CoronaUI::enableRules() const {
    // Radiating from the selection has no centre to offset, whatever the offset box holds.
    return {
        disabledWhen({F::kOffsetCenter, F::kHorizontalOffset, F::kVerticalOffset}, F::kRadiateFromSelection,
                     {true}),
        enabledWhen({F::kHorizontalOffset, F::kVerticalOffset}, F::kOffsetCenter, {true}),
    };
}

} // namespace lustrane
