#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

class DistanceTransFormSliderScaler;

// The controls of the Glass effect: the shared bevel keys, the glass and its shadows,
// lighting and reflection map. The width converts on the bevel's side, as Bevel's does.
class GlassUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit GlassUI(PanelHost* window);

    void OnParameterChanged(int key, const QVariant& value) override;
    DistanceTransFormSliderScaler* widthScaler() const;

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
