#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Marble effect on one page. Thickness and coverage shape
// the veins only, the rotation turns the layers only.
class MarbleUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit MarbleUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
