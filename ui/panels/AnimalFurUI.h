#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

class ColorControl;
class SliderControl;

// The controls of the Animal Fur effect ('lufU') on three pages. The pattern
// controls only matter for a generated pattern, the edge cover only off a tile.
class AnimalFurUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit AnimalFurUI(PanelHost* window) : SubFilterUI(window) {}

    void BuildControls() override;
    void OnParameterChanged(int key, const QVariant& value) override;

private:
    void BuildPatternPage();
    void BuildHairsPage();
    void BuildLightingPage();

    ColorControl* m_baseColor = nullptr;
    ColorControl* m_spotColor = nullptr;
    SliderControl* m_speckle = nullptr;
    SliderControl* m_patternSpacing = nullptr;
    SliderControl* m_spotSize = nullptr;
    SliderControl* m_patternVariation = nullptr;
    SliderControl* m_edgeCover = nullptr;
};

} // namespace lustrane
