#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Brick Wall effect ('lubW') on two pages; nothing here is
// ever disabled, so the panel keeps no controls.
class BrickWallUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BrickWallUI(PanelHost* window) : SubFilterUI(window) {}

    void PrepareControls() override;
    void BuildControls() override;
};

} // namespace lustrane
