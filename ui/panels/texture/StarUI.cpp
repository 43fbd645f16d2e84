/*
 * Describes the Star panel: the shape with its preview handles on the first page, the colours on
 * the second. The star type decides which shape controls count, and the single-colour switch
 * chooses between the plain colour and the gradient.
 */
#include "ui/panels/texture/StarUI.h"

#include "effects/star/StarFilter.h"
#include "ui/inpreview/StarInPreviewControl.h"

namespace lustrane {

namespace {
const bool starPanelRegistered = registerEffectPanel<StarUI>(StarFilter::kCode);
} // namespace

StarUI::StarUI(PanelHost* window) : SubFilterUI(window, StarFilter::kCode) {}

PanelLayout StarUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("StarUI", "Basic")),
        scalingMode(),
        radio(StarFilter::kType, 1, 3),
        inPreview(StarFilter::kPlacement,
                  [](PanelHost* host) {
                      // The key ties the handles to the placement parameter, the same one the
                      // entry itself is listed under.
                      return new StarInPreviewControl(host->hostObject(), StarFilter::kPlacement);
                  }),
        control(StarFilter::kSides),
        control(StarFilter::kIndentation),
        control(StarFilter::kBulge),
        control(StarFilter::kFlattenTips),
        control(StarFilter::kGap),
        control(StarFilter::kIrregularity),
        control(StarFilter::kAlternation),
        seed(StarFilter::kSeed),
        page(QT_TRANSLATE_NOOP("StarUI", "Colors")),
        control(StarFilter::kSingleColor),
        control(StarFilter::kColor),
        control(StarFilter::kGradient),
        control(StarFilter::kRadiate),
        control(StarFilter::kOpacity),
    };
}

// The classic type turns off both shape groups, the irregular type leaves both on, and any other
// type keeps bulge, flattened tips and gap but not the irregularity, alternation and seed. The
// last two rules are opposites: a switch value of 1 enables the colour, any other value the
// gradient and radiate controls.
EnableRules StarUI::enableRules() const {
    return {
        disabledWhen({StarFilter::kBulge, StarFilter::kFlattenTips, StarFilter::kGap}, StarFilter::kType,
                     {StarFilter::kClassic}),
        enabledWhen({StarFilter::kIrregularity, StarFilter::kAlternation, StarFilter::kSeed},
                    StarFilter::kType, {StarFilter::kIrregular}),
        enabledWhen({StarFilter::kColor}, StarFilter::kSingleColor, {1}),
        disabledWhen({StarFilter::kGradient, StarFilter::kRadiate}, StarFilter::kSingleColor, {1}),
    };
}

} // namespace lustrane
