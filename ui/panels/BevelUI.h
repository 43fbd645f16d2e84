#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Bevel effect ('lubV').
class BevelUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BevelUI(PanelHost* window) : SubFilterUI(window) {}

    void BuildControls() override;
};

} // namespace lustrane
