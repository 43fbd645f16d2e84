#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Animal Fur effect on three pages. The pattern controls
// only matter for a generated pattern, the edge cover only off a tile.
class AnimalFurUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit AnimalFurUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
