/*
 * Describes the reptile skin panel: the type, colour and shape of the scales, their distortion and
 * their lighting, each group on its own page. Two rules then tie controls to the type and to the
 * seamless switch. They work by parameter key, so they reach controls on any page.
 */
#include "ui/panels/texture/ReptileSkinUI.h"

#include "effects/reptileskin/ReptileSkinFilter.h"
#include "ui/panels/LayerFillItem.h"

namespace lustrane {

namespace {
const bool reptileSkinPanelRegistered = registerEffectPanel<ReptileSkinUI>(ReptileSkinFilter::kCode);
} // namespace

ReptileSkinUI::ReptileSkinUI(PanelHost* window) : SubFilterUI(window, ReptileSkinFilter::kCode) {}

// The colour item gets its translation context as a separate argument, because the marked title is
// a bare string that does not carry it. Both contexts have to be the same text, or the title would
// be looked up in the wrong place.
PanelLayout ReptileSkinUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("ReptileSkinUI", "Basic")),
        scalingMode(),
        radio(ReptileSkinFilter::kType, 2, 1),
        layerFill(ReptileSkinFilter::kCode, ReptileSkinFilter::kSkinColor, "ReptileSkinUI",
                  QT_TRANSLATE_NOOP("ReptileSkinUI", "Color")),
        control(ReptileSkinFilter::kFeatureSize),
        control(ReptileSkinFilter::kSurfaceHeight),
        control(ReptileSkinFilter::kAspect),
        rotation(ReptileSkinFilter::kOrientation, false),
        control(ReptileSkinFilter::kShrinkBumps),
        control(ReptileSkinFilter::kFlattenBumps),
        control(ReptileSkinFilter::kMakePointed),
        control(ReptileSkinFilter::kEdges),
        control(ReptileSkinFilter::kDrawOutside),
        control(ReptileSkinFilter::kSeamless),
        seed(ReptileSkinFilter::kSeed),
        page(QT_TRANSLATE_NOOP("ReptileSkinUI", "Distortion")),
        control(ReptileSkinFilter::kDistortion),
        control(ReptileSkinFilter::kRoughness),
        control(ReptileSkinFilter::kEdgeBumps),
        page(QT_TRANSLATE_NOOP("ReptileSkinUI", "Lighting")),
        lighting(ReptileSkinFilter::kLighting, true, 30.0),
        control(ReptileSkinFilter::kLightBoost),
    };
}

// The type on the first page also governs the edge bumps on the Distortion page. The outside
// switch depends on seamless alone, so it is handled the same way for each type.
EnableRules ReptileSkinUI::enableRules() const {
    return {
        enabledWhen({ReptileSkinFilter::kShrinkBumps, ReptileSkinFilter::kEdgeBumps},
                    ReptileSkinFilter::kType, {ReptileSkinFilter::kLizard}),
        disabledWhen({ReptileSkinFilter::kDrawOutside}, ReptileSkinFilter::kSeamless, {true}),
    };
}

} // namespace lustrane
