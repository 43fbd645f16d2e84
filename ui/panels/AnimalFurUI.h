#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the AnimalFur effect ('lufU').
class AnimalFurUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit AnimalFurUI(PanelHost* window) : SubFilterUI(window) {}

    void BuildControls() override;
};

} // namespace lustrane
