#include "ui/panels/texture/CloudsUI.h"

#include "effects/clouds/CloudsFilter.h"

namespace lustrane {

using F = CloudsFilter;

namespace {
const bool registered = registerEffectPanel<CloudsUI>(F::kCode);
} // namespace

CloudsUI::CloudsUI(PanelHost* window) : SubFilterUI(window, F::kCode) {}

PanelLayout CloudsUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("CloudsUI", "Basic")),
        control(F::kPuffSize),
        control(F::kCoverage),
        control(F::kEdgeSharpness),
        control(F::kBaseColor),
        control(F::kEdgeColor),
        radio(F::kCloudMode, 1, 3),
        seed(F::kSeed),
        page(QT_TRANSLATE_NOOP("CloudsUI", "Camera and Sky")),
        control(F::kSeamless),
        control(F::kPerspective),
        control(F::kViewElevation),
        control(F::kFieldOfView),
        control(F::kCloudHeight),
        control(F::kDrawSky),
        control(F::kZenithColor),
        control(F::kHorizonColor),
        control(F::kHaze),
        control(F::kSkyGradient),
    };
}

EnableRules CloudsUI::enableRules() const {
    // The horizon colour, haze and gradient belong to the perspective sky.
    return {
        disabledWhen({F::kPerspective, F::kViewElevation, F::kFieldOfView, F::kCloudHeight, F::kHorizonColor,
                      F::kHaze, F::kSkyGradient},
                     F::kSeamless, {true}),
        enabledWhen({F::kViewElevation, F::kFieldOfView, F::kCloudHeight, F::kHorizonColor, F::kHaze,
                     F::kSkyGradient},
                    F::kPerspective, {true}),
        enabledWhen({F::kZenithColor, F::kHorizonColor, F::kHaze, F::kSkyGradient}, F::kDrawSky, {true}),
    };
}

} // namespace lustrane
