/*
 * Lays out the weave panel as two pages and ties one control to the value of another. The layout
 * is a flat list in which a page entry opens a page and the entries after it belong to that page,
 * so their order is the order on screen.
 */
#include "ui/panels/texture/WeaveUI.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/weave/WeaveFilter.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

namespace {
const bool weavePanelRegistered = registerEffectPanel<WeaveUI>(WeaveFilter::kCode);
} // namespace

WeaveUI::WeaveUI(PanelHost* window) : SubFilterUI(window, WeaveFilter::kCode) {}

PanelLayout WeaveUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("WeaveUI", "Basic")),
        scalingMode(),
        radio(WeaveFilter::kPattern, 2, 2),
        rotation(WeaveFilter::kOrientation, false),
        control(WeaveFilter::kRibbonWidth),
        layerFill(WeaveFilter::kCode, WeaveFilter::kRibbonColor, "WeaveUI",
                  QT_TRANSLATE_NOOP("WeaveUI", "Horizontal Ribbon Color"),
                  QT_TRANSLATE_NOOP("WeaveUI", "Vertical Ribbon Color")),
        control(WeaveFilter::kGapWidth),
        layerFill(WeaveFilter::kCode, WeaveFilter::kGapFill, "WeaveUI",
                  QT_TRANSLATE_NOOP("WeaveUI", "Fill Color")),
        control(WeaveFilter::kShadowStrength),
        control(WeaveFilter::kSeamless),
        seed(WeaveFilter::kSeed),
        page(QT_TRANSLATE_NOOP("WeaveUI", "Advanced")),
        control(WeaveFilter::kThreadDetail),
        control(WeaveFilter::kSmearLength),
        control(WeaveFilter::kSmearOriginal),
        control(WeaveFilter::kDistortion),
        control(WeaveFilter::kRoughness),
    };
}

// The rule reads the ribbon colour's stored text each time instead of keeping a state of its own.
EnableRules WeaveUI::enableRules() const {
    // The ribbon colour is read as the effect reads it, both colours and all.
    return {enabledWhen({WeaveFilter::kSmearOriginal}, WeaveFilter::kRibbonColor, [](const QVariant& value) {
        // The true must match how the effect parses this key; kMode2 is the one fill mode that
        // enables kSmearOriginal.
        return layerFillFromString(value.toString(), true).fillMode == LayerFillValue::kMode2;
    })};
}

} // namespace lustrane
