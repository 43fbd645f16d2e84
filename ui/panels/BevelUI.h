#pragma once

#include "ui/panels/SubFilterUI.h"

#include <memory>

namespace lustrane {

class DistanceTransFormSliderScaler;
class ParameterControl;

// The controls of the Bevel effect ('lubV'). The bump controls count only with a
// bump surface, and the width converts on the side of the edge the bevel lies on.
class BevelUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BevelUI(PanelHost* window) : SubFilterUI(window) {}

    void PrepareControls() override;
    void BuildControls() override;
    void OnParameterChanged(int key, const QVariant& value) override;

    DistanceTransFormSliderScaler* widthScaler() const { return m_widthScaler.get(); }

private:
    std::shared_ptr<DistanceTransFormSliderScaler> m_widthScaler;
    ParameterControl* m_bumpDepth = nullptr;
    ParameterControl* m_bumpSpacing = nullptr;
    ParameterControl* m_randomSeed = nullptr;
};

} // namespace lustrane
