/*
 * Describes the Animal Fur panel as a list of controls over three pages and two rules that switch
 * some of them off. The parameter keys come unqualified from the animalfur namespace, while the
 * effect's code comes from the filter class. The two rules name different controls, so no control
 * here depends on more than one other.
 */
#include "ui/panels/texture/AnimalFurUI.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"

namespace lustrane {

using namespace animalfur;

namespace {
const bool animalFurPanelRegistered = registerEffectPanel<AnimalFurUI>(AnimalFurFilter::kCode);
} // namespace

AnimalFurUI::AnimalFurUI(PanelHost* window) : SubFilterUI(window, AnimalFurFilter::kCode) {}

PanelLayout AnimalFurUI::layout() const {
    return {
        page(QT_TRANSLATE_NOOP("AnimalFurUI", "Pattern")),
        scalingMode(),
        control(PatternType),
        control(BaseColor),
        control(SpotColor),
        control(Speckle),
        control(PatternSpacing),
        control(SpotSize),
        control(PatternVariation),
        control(DrawsOutsideSelection),
        control(SeamlessTile),
        seed(RandomSeed),
        page(QT_TRANSLATE_NOOP("AnimalFurUI", "Hairs")),
        rotation(MainHairDirection, false),
        control(HairLength),
        control(WaveStrength),
        control(WaveSpacing),
        control(Stiffness),
        control(EdgeCover),
        page(QT_TRANSLATE_NOOP("AnimalFurUI", "Lighting")),
        section(QT_TRANSLATE_NOOP("AnimalFurUI", "Highlights")),
        lighting(Lighting, true, 0.0).shared(),
        endSection(),
        control(ShadowStrength),
    };
}

// Both rules list the values that disable, so any pattern type other than OriginalImage leaves the
// colour, spot and spacing controls usable. The outside-selection switch, the tile switch and the
// seed are in neither list and stay available with the original image too.
EnableRules AnimalFurUI::enableRules() const {
    return {
        // A tile has no selection edge for hairs to cover.
        disabledWhen({EdgeCover}, SeamlessTile, {true}),
        disabledWhen({BaseColor, SpotColor, Speckle, SpotSize, PatternVariation, PatternSpacing}, PatternType,
                     {OriginalImage}),
    };
}

} // namespace lustrane
