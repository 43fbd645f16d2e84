#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Water Drops effect on one page, the light included;
// nothing here is ever disabled.
class WaterDropsUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit WaterDropsUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
