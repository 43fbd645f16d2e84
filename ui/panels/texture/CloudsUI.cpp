/*
 * Describes the Clouds panel: the cloud shape on the first page, the camera and the sky on the
 * second. Three switches on the second page, seamless, perspective and draw sky, decide which of
 * its other controls count. Their rules overlap, so a change to one list of keys usually needs a
 * look at the other two.
 */
#include "ui/panels/texture/CloudsUI.h"

#include "effects/clouds/CloudsFilter.h"

namespace lustrane {

namespace {
const bool cloudsPanelRegistered = registerEffectPanel<CloudsUI>(CloudsFilter::kCode);
} // namespace

CloudsUI::CloudsUI(PanelHost* window) : SubFilterUI(window, CloudsFilter::kCode) {}

PanelLayout CloudsUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("CloudsUI", "Basic")),
        control(CloudsFilter::kPuffSize),
        control(CloudsFilter::kCoverage),
        control(CloudsFilter::kEdgeSharpness),
        control(CloudsFilter::kBaseColor),
        control(CloudsFilter::kEdgeColor),
        radio(CloudsFilter::kCloudMode, 1, 3),
        seed(CloudsFilter::kSeed),
        page(QT_TRANSLATE_NOOP("CloudsUI", "Camera and Sky")),
        control(CloudsFilter::kSeamless),
        control(CloudsFilter::kPerspective),
        control(CloudsFilter::kViewElevation),
        control(CloudsFilter::kFieldOfView),
        control(CloudsFilter::kCloudHeight),
        control(CloudsFilter::kDrawSky),
        control(CloudsFilter::kZenithColor),
        control(CloudsFilter::kHorizonColor),
        control(CloudsFilter::kHaze),
        control(CloudsFilter::kSkyGradient),
    };
}

// The seamless rule repeats the camera and horizon keys because the perspective value can still be
// true while its control is disabled; the perspective rule alone would then count them as enabled.
// The horizon colour, haze and gradient stand in all three rules: they need seamless off,
// perspective on and the sky drawn. The zenith colour stands in the last rule alone, as a sky
// without perspective uses it too.
EnableRules CloudsUI::enableRules() const {
    // The horizon colour, haze and gradient belong to the perspective sky.
    return {
        disabledWhen({CloudsFilter::kPerspective, CloudsFilter::kViewElevation, CloudsFilter::kFieldOfView,
                      CloudsFilter::kCloudHeight, CloudsFilter::kHorizonColor, CloudsFilter::kHaze,
                      CloudsFilter::kSkyGradient},
                     CloudsFilter::kSeamless, {true}),
        enabledWhen({CloudsFilter::kViewElevation, CloudsFilter::kFieldOfView, CloudsFilter::kCloudHeight,
                     CloudsFilter::kHorizonColor, CloudsFilter::kHaze, CloudsFilter::kSkyGradient},
                    CloudsFilter::kPerspective, {true}),
        enabledWhen({CloudsFilter::kZenithColor, CloudsFilter::kHorizonColor, CloudsFilter::kHaze,
                     CloudsFilter::kSkyGradient},
                    CloudsFilter::kDrawSky, {true}),
    };
}

} // namespace lustrane
