#include "ui/panels/shape/RustUI.h"

#include "effects/rust/RustFilter.h"

namespace lustrane {

namespace {
const bool rustPanelRegistered = registerEffectPanel<RustUI>(RustFilter::kCode);
} // namespace

RustUI::RustUI(PanelHost* window) : SubFilterUI(window, RustFilter::kCode) {}

PanelLayout RustUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("RustUI", "Basic")),
        scalingMode(),
        control(RustFilter::kFeatureSize),
        control(RustFilter::kCoverage),
        control(RustFilter::kEdgeRoughness),
        control(RustFilter::kSoftenSpots),
        control(RustFilter::kTextureVariation),
        control(RustFilter::kRustColor),
        section(QT_TRANSLATE_NOOP("RustUI", "Streaks")),
        control(RustFilter::kDrawStreaks),
        control(RustFilter::kStreakLength),
        control(RustFilter::kStreakOpacity),
        endSection(),
        control(RustFilter::kSeamless),
        seed(RustFilter::kSeed),
    };
}

EnableRules RustUI::enableRules() const {
    // Each rule reads the last value of its own key, so a whole setting handed over key by key
    // ends the same in any order.
    return {
        disabledWhen({RustFilter::kDrawStreaks, RustFilter::kStreakLength, RustFilter::kStreakOpacity},
                     RustFilter::kSeamless, {true}),
        enabledWhen({RustFilter::kStreakLength, RustFilter::kStreakOpacity}, RustFilter::kDrawStreaks,
                    {true}),
    };
}

} // namespace lustrane
