#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Diamond Plate effect; nothing enables or disables another.
class DiamondPlateUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit DiamondPlateUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
