#include "ui/panels/texture/SwirlUI.h"

#include "effects/swirl/SwirlFilter.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

using F = SwirlFilter;

namespace {
const bool registered = registerEffectPanel<SwirlUI>(F::kCode);
} // namespace

SwirlUI::SwirlUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout SwirlUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SwirlUI", "Basic")),
        scalingMode(),
        layerFill(F::kCode, F::kColorSource, "SwirlUI", QT_TRANSLATE_NOOP("SwirlUI", "Color")),
        radio(F::kPattern, 2, 1),
        control(F::kFeatureSize),
        control(F::kSmearLength),
        control(F::kTwist),
        control(F::kStreakDetail),
        control(F::kSeamless),
        seed(F::kSeed),
    };
}

EnableRules SwirlUI::enableRules() const {
    return {enabledWhen({F::kSeamless}, F::kPattern, {F::kRandom})};
}

} // namespace lustrane
