#include "ui/panels/texture/StarUI.h"

#include "effects/star/StarFilter.h"
#include "ui/inpreview/StarInPreviewControl.h"

namespace lustrane {

using F = StarFilter;

namespace {
const bool registered = registerEffectPanel<StarUI>(F::kCode);
} // namespace

StarUI::StarUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout StarUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("StarUI", "Basic")),
        scalingMode(),
        radio(F::kType, 1, 3),
        inPreview(
            F::kPlacement,
            [](PanelHost* host) { return new StarInPreviewControl(host->hostObject(), F::kPlacement); }),
        control(F::kSides),
        control(F::kIndentation),
        control(F::kBulge),
        control(F::kFlattenTips),
        control(F::kGap),
        control(F::kIrregularity),
        control(F::kAlternation),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("StarUI", "Colors")),
        control(F::kSingleColor),
        control(F::kColor),
        control(F::kGradient),
        control(F::kRadiate),
        control(F::kOpacity),
    };
}

EnableRules StarUI::enableRules() const {
    return {
        disabledWhen({F::kBulge, F::kFlattenTips, F::kGap}, F::kType, {F::kClassic}),
        enabledWhen({F::kIrregularity, F::kAlternation, F::kSeed}, F::kType, {F::kIrregular}),
        enabledWhen({F::kColor}, F::kSingleColor, {1}),
        disabledWhen({F::kGradient, F::kRadiate}, F::kSingleColor, {1}),
    };
}

} // namespace lustrane
