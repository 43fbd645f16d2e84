#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Backlight effect ('lubL').
class BacklightUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit BacklightUI(PanelHost* window) : SubFilterUI(window) {}

    void BuildControls() override;
};

} // namespace lustrane
