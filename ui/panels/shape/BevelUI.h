#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

class DistanceTransFormSliderScaler;

// The controls of the Bevel effect. The bump controls count only with a bump
// surface, and the width converts on the side of the edge the bevel lies on.
class BevelUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BevelUI(PanelHost* window);

    void OnParameterChanged(int key, const QVariant& value) override;
    DistanceTransFormSliderScaler* widthScaler() const;

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
