/*
 * Registers the swirl panel, lists its controls on one page and ties the seamless switch to the
 * pattern.
 */
#include "ui/panels/texture/SwirlUI.h"

#include "effects/swirl/SwirlFilter.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

namespace {
const bool swirlPanelRegistered = registerEffectPanel<SwirlUI>(SwirlFilter::kCode);
} // namespace

SwirlUI::SwirlUI(PanelHost* window) : SubFilterUI(window, SwirlFilter::kCode) {}

PanelLayout SwirlUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SwirlUI", "Basic")),
        scalingMode(),
        layerFill(SwirlFilter::kCode, SwirlFilter::kColorSource, "SwirlUI",
                  QT_TRANSLATE_NOOP("SwirlUI", "Color")),
        radio(SwirlFilter::kPattern, 2, 1),
        control(SwirlFilter::kFeatureSize),
        control(SwirlFilter::kSmearLength),
        control(SwirlFilter::kTwist),
        control(SwirlFilter::kStreakDetail),
        control(SwirlFilter::kSeamless),
        seed(SwirlFilter::kSeed),
    };
}

// Any pattern other than the random one disables the seamless switch. Nothing here resets its
// value, so a true set earlier may still be stored while the control is off.
EnableRules SwirlUI::enableRules() const {
    return {enabledWhen({SwirlFilter::kSeamless}, SwirlFilter::kPattern, {SwirlFilter::kRandom})};
}

} // namespace lustrane
