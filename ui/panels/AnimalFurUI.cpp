/*
 * Fills a settings panel with three tabs and greys out controls that the current choices make
 * pointless. Building runs page by page, and along the way the pattern and hairs pages store
 * pointers to the seven controls that are switched later. When a parameter changes, the handler
 * looks at its key and enables or disables those stored controls; it does not alter parameter
 * values. Size sliders are given two travels, pixels first and percent second, to go with the
 * scaling mode control at the top of the first page.
 */
#include "ui/panels/AnimalFurUI.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/SliderControl.h"

#include <QCoreApplication>

namespace lustrane {

using namespace animalfur;

// Each call adds one page. The first two also fill the member pointers, which stay null until
// then, so a change reported earlier finds nothing to switch.
void AnimalFurUI::BuildControls() {
    BuildPatternPage();
    BuildHairsPage();
    BuildLightingPage();
}

void AnimalFurUI::BuildPatternPage() {
    TabWidget* page = AddPage(QCoreApplication::translate("AnimalFurUI", "Pattern"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), page, false);

    // The item codes are the values that OnParameterChanged receives for this key. It tests
    // against OriginalImage alone, so a further generated pattern added here enables the colour
    // and spot controls without a change there.
    auto* pattern = new ListBoxControl(
        PatternType, QCoreApplication::translate("QObject", "Pattern Type"),
        QCoreApplication::translate(
            "AnimalFurUI", "The pattern can come from the original image or spots can be generated"));
    pattern->AddItem(OriginalImage, QCoreApplication::translate("QObject", "Original Image"));
    pattern->AddItem(Cheetah, QCoreApplication::translate("QObject", "Cheetah"));
    pattern->AddItem(Dalmatian, QCoreApplication::translate("QObject", "Dalmatian"));
    pattern->AddItem(Giraffe, QCoreApplication::translate("QObject", "Giraffe"));
    pattern->AddItem(Leopard, QCoreApplication::translate("QObject", "Leopard"));
    pattern->AddItem(Tiger, QCoreApplication::translate("QObject", "Tiger"));
    pattern->AddItem(Zebra, QCoreApplication::translate("QObject", "Zebra"));
    window()->AddControl(pattern, page, true);

    // Kept in a member so that OnParameterChanged can grey it out while the pattern is the
    // original image. The closing true asks for the eyedropper.
    m_baseColor = new ColorControl(
        BaseColor, QCoreApplication::translate("QObject", "Base Color"),
        QCoreApplication::translate("AnimalFurUI", "Color of the fur in between spots"), true);
    window()->AddControl(m_baseColor, page, true);
    m_spotColor = new ColorControl(SpotColor, QCoreApplication::translate("QObject", "Spot Color"),
                                   QCoreApplication::translate("AnimalFurUI", "Color of the spots"), true);
    window()->AddControl(m_spotColor, page, true);

    // The numbers are the lowest value, the highest value and the label width, here 0 to 100 with
    // a width of 0.
    m_speckle = new IntSliderControl(
        Speckle, QCoreApplication::translate("QObject", "Speckle"),
        QCoreApplication::translate("AnimalFurUI", "Randomly tweak the color of some hairs"), 0, 100, 0);
    window()->AddControl(m_speckle, page, true);

    // The pixel travel is 10 to 999 with 200 placed at 0.8, so the first four fifths of the slider
    // cover 10 to 200 and the last fifth covers 200 to 999. The percent travel, 5 to 100, names no
    // midpoint.
    m_patternSpacing =
        AddSizeSlider(page, PatternSpacing,
                      MakeSizeSettings(QCoreApplication::translate("QObject", "Pattern Spacing"),
                                       QCoreApplication::translate(
                                           "AnimalFurUI", "Average distance between spots or stripes"),
                                       {10, 999, 0.8, 200}, {5, 100}));

    // Starts at 1, so the slider cannot ask for spots of no width. The value is relative to the
    // spacing, so it needs no pixel and percent travels of its own and stays a plain slider.
    m_spotSize = new IntSliderControl(
        SpotSize, QCoreApplication::translate("QObject", "Spot Size"),
        QCoreApplication::translate("AnimalFurUI", "Spot or stripe width relative to the pattern spacing"), 1,
        100, 0);
    window()->AddControl(m_spotSize, page, true);
    m_patternVariation = new IntSliderControl(
        PatternVariation, QCoreApplication::translate("QObject", "Pattern Variation"),
        QCoreApplication::translate("AnimalFurUI", "Amount spots or stripes vary in shape and size"), 0, 100,
        0);
    window()->AddControl(m_patternVariation, page, true);

    window()->AddControl(
        new CheckboxControl(DrawsOutsideSelection,
                            QCoreApplication::translate("QObject", "Draws outside selection"),
                            QCoreApplication::translate(
                                "AnimalFurUI", "Allow hairs to extend a little outside of the selection")),
        page, true);
    window()->AddControl(
        new CheckboxControl(SeamlessTile, QCoreApplication::translate("QObject", "Seamless tile"),
                            QCoreApplication::translate(
                                "AnimalFurUI", "Check this box to create a smoothly repeating pattern")),
        page, true);
    window()->AddControl(new RandomSeedControl(RandomSeed), page, true);
}

void AnimalFurUI::BuildHairsPage() {
    TabWidget* page = AddPage(QCoreApplication::translate("AnimalFurUI", "Hairs"));
    window()->AddControl(
        new RotationControl(
            MainHairDirection, QCoreApplication::translate("QObject", "Main Hair Direction"),
            QCoreApplication::translate("AnimalFurUI", "General direction in which the hairs grow"), false),
        page, true);
    // 30 pixels sits at 0.8 of the travel, which leaves the last fifth for 30 to 300 and gives
    // short hairs the finer control.
    AddSizeSlider(
        page, HairLength,
        MakeSizeSettings(QCoreApplication::translate("QObject", "Hair Length"),
                         QCoreApplication::translate("AnimalFurUI", "Length of each individual hair"),
                         {6, 300, 0.8, 30}, {1, 100}));
    window()->AddControl(
        new IntSliderControl(WaveStrength, QCoreApplication::translate("QObject", "Wave Strength"),
                             QCoreApplication::translate(
                                 "AnimalFurUI", "Degree to which broad curves are noticeable in the coat"),
                             0, 100, 0),
        page, true);
    // The first four fifths of the pixel travel run from 30 to 300, the last fifth from 300 to
    // 999.
    AddSizeSlider(page, WaveSpacing,
                  MakeSizeSettings(QCoreApplication::translate("QObject", "Wave Spacing"),
                                   QCoreApplication::translate(
                                       "AnimalFurUI", "Average curl size in the broad curves in the coat"),
                                   {30, 999, 0.8, 300}, {5, 100}));
    window()->AddControl(
        new IntSliderControl(Stiffness, QCoreApplication::translate("QObject", "Stiffness"),
                             QCoreApplication::translate(
                                 "AnimalFurUI", "Low values let most hair curve in the main direction.  "
                                                "High values cause bed head."),
                             0, 100, 0),
        page, true);
    // Kept in a member because the seamless tile box, which sits on the pattern page, disables it
    // when ticked.
    m_edgeCover = new IntSliderControl(
        EdgeCover, QCoreApplication::translate("QObject", "Edge Cover"),
        QCoreApplication::translate("AnimalFurUI",
                                    "Degree to which hairs stick out over all the selection edges"),
        0, 100, 0);
    window()->AddControl(m_edgeCover, page, true);
}

void AnimalFurUI::BuildLightingPage() {
    TabWidget* page = AddPage(QCoreApplication::translate("AnimalFurUI", "Lighting"));
    // The lighting control goes inside this roll-up section, while the shadow slider below is
    // added to the page itself and so stays outside it.
    VTRollUpControl* highlights = AddSection(page, QCoreApplication::translate("AnimalFurUI", "Highlights"));
    window()->AddControlToRollUp(new LightingControl(Lighting, true, 0.0), highlights, false);
    // The travel starts at 20, so the shadow can be weakened from here but not set to 0.
    window()->AddControl(
        new IntSliderControl(
            ShadowStrength, QCoreApplication::translate("QObject", "Shadow Strength"),
            QCoreApplication::translate("AnimalFurUI", "Darkness of the shadow at the base of each hair"), 20,
            100, 0),
        page, true);
}

// Reacts to two keys and ignores the rest. The seed and the checkboxes are left alone whichever
// pattern is chosen.
void AnimalFurUI::OnParameterChanged(int key, const QVariant& value) {
    if (key == SeamlessTile) {
        // A tile has no selection edge for hairs to cover.
        if (m_edgeCover)
            m_edgeCover->setEnabled(!value.toBool());
    } else if (key == PatternType) {
        // With OriginalImage this is false and the six controls below are disabled; with Cheetah,
        // for instance, it is true and they are enabled again.
        const bool generated = value.toInt() != OriginalImage;
        // The list type is spelled out because colour controls and sliders have different pointer
        // types, from which a braced list could not deduce one. The null test lets the handler run
        // before the pages are built.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 m_baseColor, m_spotColor, m_speckle, m_spotSize, m_patternVariation, m_patternSpacing})
            if (control)
                control->setEnabled(generated);
    }
}

} // namespace lustrane
