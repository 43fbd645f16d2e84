#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Brick Wall effect on two pages; nothing here is ever disabled.
class BrickWallUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BrickWallUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
