#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the BrickWall effect ('lubW').
class BrickWallUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BrickWallUI(PanelHost* window) : SubFilterUI(window) {}

    void BuildControls() override;
};

} // namespace lustrane
