#include "ui/panels/texture/WeaveUI.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/weave/WeaveFilter.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

using F = WeaveFilter;

namespace {
const bool registered = registerEffectPanel<WeaveUI>(F::kCode);
} // namespace

WeaveUI::WeaveUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout WeaveUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("WeaveUI", "Basic")),
        scalingMode(),
        radio(F::kPattern, 2, 2),
        rotation(F::kOrientation, false),
        control(F::kRibbonWidth),
        layerFill(F::kCode, F::kRibbonColor, "WeaveUI",
                  QT_TRANSLATE_NOOP("WeaveUI", "Horizontal Ribbon Color"),
                  QT_TRANSLATE_NOOP("WeaveUI", "Vertical Ribbon Color")),
        control(F::kGapWidth),
        layerFill(F::kCode, F::kGapFill, "WeaveUI", QT_TRANSLATE_NOOP("WeaveUI", "Fill Color")),
        control(F::kShadowStrength),
        control(F::kSeamless),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("WeaveUI", "Advanced")),
        control(F::kThreadDetail),
        control(F::kSmearLength),
        control(F::kSmearOriginal),
        control(F::kDistortion),
        control(F::kRoughness),
    };
}

EnableRules WeaveUI::enableRules() const {
    // The ribbon colour is read as the effect reads it, both colours and all.
    return {enabledWhen({F::kSmearOriginal}, F::kRibbonColor, [](const QVariant& value) {
        return layerFillFromString(value.toString(), true).fillMode == LayerFillValue::kMode2;
    })};
}

} // namespace lustrane
