#include "ui/panels/shape/RustUI.h"

#include "effects/rust/RustFilter.h"

namespace lustrane {

using F = RustFilter;

namespace {
const bool registered = registerEffectPanel<RustUI>(F::kCode);
} // namespace

RustUI::RustUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout RustUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("RustUI", "Basic")),
        scalingMode(),
        control(F::kFeatureSize),
        control(F::kCoverage),
        control(F::kEdgeRoughness),
        control(F::kSoftenSpots),
        control(F::kTextureVariation),
        control(F::kRustColor),
        section(QT_TRANSLATE_NOOP("RustUI", "Streaks")),
        control(F::kDrawStreaks),
        control(F::kStreakLength),
        control(F::kStreakOpacity),
        endSection(),
        control(F::kSeamless),
        seed(F::kSeed),
    };
}

EnableRules RustUI::enableRules() const {
    // Each rule reads the last value of its own key, so a whole setting handed over key by key
    // ends the same in any order.
    return {
        disabledWhen({F::kDrawStreaks, F::kStreakLength, F::kStreakOpacity}, F::kSeamless, {true}),
        enabledWhen({F::kStreakLength, F::kStreakOpacity}, F::kDrawStreaks, {true}),
    };
}

} // namespace lustrane
