/*
 * Registers the Smoke panel under the effect's code and describes its controls as one flat list,
 * in which a page entry opens the group that the entries after it belong to.
 */
#include "ui/panels/shape/SmokeUI.h"

#include "effects/smoke/SmokeFilter.h"

namespace lustrane {

namespace {
// The bool exists to give the call a place to run: it is initialised with the program's static
// objects, so the panel gets registered without other code having to name this class.
const bool smokePanelRegistered = registerEffectPanel<SmokeUI>(SmokeFilter::kCode);
} // namespace

SmokeUI::SmokeUI(PanelHost* window) : SubFilterUI(window, SmokeFilter::kCode) {}

PanelLayout SmokeUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("SmokeUI", "Basic")),
        scalingMode(),
        radio(SmokeFilter::kType, 2, 1),
        rotation(SmokeFilter::kDirection, false),
        control(SmokeFilter::kColumnLength),
        control(SmokeFilter::kPuffSize),
        control(SmokeFilter::kExpansion),
        control(SmokeFilter::kWaver),
        control(SmokeFilter::kRoughness),
        control(SmokeFilter::kOpacity),
        control(SmokeFilter::kLayered),
        control(SmokeFilter::kStartFromBottom),
        control(SmokeFilter::kMaskSelection),
        seed(SmokeFilter::kSeed),
        page(QT_TRANSLATE_NOOP("SmokeUI", "Color and Lighting")),
        control(SmokeFilter::kSmokeColor),
        control(SmokeFilter::kSoot),
        rotation(SmokeFilter::kLightDirection, false),
        control(SmokeFilter::kLightStrength),
        control(SmokeFilter::kLightColor),
    };
}

} // namespace lustrane
